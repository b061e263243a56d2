// stepforge-expand: prints what #[derive(Stepforge)] generates for the
// items of a Rust source file.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "cli/diagnostic.h"
#include "cli/format.h"
#include "cli/locate.h"
#include "cli/rustfmt.h"
#include "src/lib.h"

namespace {

using namespace stepforge::cli;

const char* const kUsage =
    "usage: stepforge-expand [--no-rustfmt] [FILE | -]\n"
    "Prints the items #[derive(Stepforge)] generates for FILE (standard input\n"
    "for `-` or no FILE), formatted by rustfmt when it is on PATH.\n";

// The whole of `fd`, or an errno value.
int read_all(int fd, std::string& out) {
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) return 0;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        out.append(buf, static_cast<size_t>(n));
    }
}

int read_input(std::string_view path, std::string& out) {
    if (path == "-") return read_all(0, out);
    int fd = ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    int err = read_all(fd, out);
    ::close(fd);
    return err;
}

void print_errors(const SourceFile& src, const std::vector<syntax::ErrorMessage>& messages) {
    for (const auto& m : messages) std::fputs(render(src, m).c_str(), stderr);
}

std::string format(const syntax::TokenStream& ts, bool use_rustfmt) {
    if (use_rustfmt)
        if (auto formatted = run_rustfmt(syntax::to_text(ts))) return *formatted;
    return format_tokens(ts);
}

}  // namespace

int main(int argc, char** argv) {
    // A rustfmt that exits early must not take this process down with it.
    std::signal(SIGPIPE, SIG_IGN);
    bool use_rustfmt = true;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--no-rustfmt") {
            use_rustfmt = false;
        } else if (!path && (arg == "-" || arg.empty() || arg[0] != '-')) {
            path = argv[i];
        } else {
            std::fprintf(stderr, "error: unexpected argument `%s`\n%s", argv[i], kUsage);
            return 1;
        }
    }
    std::string_view input = path ? path : "-";

    SourceFile src;
    src.name = input == "-" ? std::string_view("<stdin>") : input;
    if (int err = read_input(input, src.text)) {
        std::fprintf(stderr, "error: couldn't read %s: %s (os error %d)\n", src.name.c_str(), std::strerror(err), err);
        return 1;
    }
    auto file = syntax::lex(src.text, &src.spans);
    if (!file) {
        print_errors(src, file.error().messages);
        return 1;
    }

    bool failed = false;
    bool first = true;
    for (auto& item : find_derived_items(*file)) {
        syntax::TokenStream out = stepforge::derive_stepforge(std::move(item.input));
        auto errors = take_compile_errors(out);
        failed |= !errors.empty();
        std::fflush(stdout);
        print_errors(src, errors);
        if (out.empty()) continue;
        std::string text = first ? "" : "\n";
        text += "// #[derive(Stepforge)] " + item.keyword + " " + item.name + "\n" + format(out, use_rustfmt);
        std::fwrite(text.data(), 1, text.size(), stdout);
        first = false;
    }
    return failed ? 1 : 0;
}
