// stepforge-expand: prints what #[derive(Stepforge)] generates for the
// items of a Rust source file.
#include "cli/tool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include "base/optional.h"
#include <string>
#include <string_view>
#include <vector>

#include "cli/diagnostic.h"
#include "cli/format.h"
#include "cli/locate.h"
#include "abi/ffi.h"
#include "abi/records.h"
#include "cli/rustfmt.h"

namespace {

using namespace stepforge::cli;

const char* const kUsage =
    "usage: stepforge-expand [--no-rustfmt] [FILE | -]\n"
    "Prints the items #[derive(Stepforge)] generates for FILE (standard input\n"
    "for `-` or no FILE), formatted by rustfmt when it is on PATH.\n"
    "  --no-rustfmt  print the tokens without rustfmt\n"
    "  -h, --help    print this help\n"
    "  -V, --version print the version\n";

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

// Written by size: a source line may hold a NUL.
void print_errors(const SourceFile& src, const syntax::Vec<syntax::ErrorMessage>& messages) {
    for (const auto& m : messages) {
        std::string text = render(src, m);
        std::fwrite(text.data(), 1, text.size(), stderr);
    }
}

// What the derive reports at its call site, rustc shows at the derive's
// path in the attribute.
void place_call_site(syntax::Vec<syntax::ErrorMessage>& messages, const DerivedItem& item) {
    for (auto& m : messages) {
        if (m.start.is_call_site() && m.end.is_call_site()) {
            m.start = item.path_start;
            m.end = item.path_end;
        }
    }
}

// What rustc receives from the derive for `input`: the core called through
// the C ABI as the host calls it, and its records rebuilt as the host
// rebuilds them, with the spans of `input`'s tokens put back.
syntax::TokenStream derive(const syntax::TokenStream& input) {
    syntax::Vec<SfToken> records = stepforge::input_records(input);
    SfOutput published = stepforge_derive(records.data(), records.size());
    syntax::Optional<syntax::TokenStream> out = stepforge::decode_records(published);
    stepforge_free(published);
    bool refused = !out;
    if (out)
        for (const syntax::Token& t : out->toks) refused = refused || t.span.id > input.size();
    if (refused) {
        // The host would refuse these records: say so as it would.
        syntax::TokenStream error;
        error.ident("compile_error");
        error.punct('!');
        size_t g = error.open_group(syntax::Delimiter::Brace);
        error.string_literal("internal error in Stepforge: the host refuses the records");
        error.close_group(g);
        return error;
    }
    for (syntax::Token& t : out->toks)
        if (!t.span.is_call_site()) t.span = input.toks[t.span.id - 1].span;
    return std::move(*out);
}

struct Expansion {
    std::string header;  // the comment naming the item
    syntax::TokenStream tokens;
};

// The expansions one after another, a blank line between them. rustfmt
// formats them all in one run when it can (a run per item costs a process
// start each); otherwise each item is formatted on its own.
std::string format_all(const std::vector<Expansion>& items, bool use_rustfmt) {
    std::string text;
    if (use_rustfmt && !items.empty()) {
        for (const auto& item : items) text += (text.empty() ? "" : "\n") + item.header + syntax::to_text(item.tokens) + "\n";
        if (auto formatted = run_rustfmt(text)) return *formatted;
        text.clear();
    }
    for (const auto& item : items) {
        syntax::Optional<std::string> formatted;
        if (use_rustfmt) formatted = run_rustfmt(syntax::to_text(item.tokens));
        text += (text.empty() ? "" : "\n") + item.header + (formatted ? *formatted : format_tokens(item.tokens));
    }
    return text;
}

int run(int argc, const char* const* argv, const char* version) {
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
        if (arg == "-V" || arg == "--version") {
            std::printf("stepforge-expand %s\n", version);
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
    // rustc reads a file without its byte order mark.
    if (src.text.compare(0, 3, "\xEF\xBB\xBF") == 0) src.text.erase(0, 3);
    auto file = syntax::lex(src.text, &src.spans);
    if (!file) {
        print_errors(src, file.error().messages);
        return 1;
    }

    bool failed = false;
    std::vector<Expansion> expansions;
    for (auto& item : find_derived_items(*file)) {
        syntax::TokenStream out = derive(item.input);
        auto errors = take_compile_errors(out);
        failed |= !errors.empty();
        place_call_site(errors, item);
        print_errors(src, errors);
        if (out.empty()) continue;
        expansions.push_back({"// #[derive(Stepforge)] " + item.keyword + " " + item.name + "\n", std::move(out)});
    }
    // Errors went out item by item; the expansions follow together, being
    // formatted in one run, so on a shared terminal all errors come first.
    std::string text = format_all(expansions, use_rustfmt);
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        int err = errno;
        std::fprintf(stderr, "error: couldn't write the output: %s (os error %d)\n", std::strerror(err), err);
        return 1;
    }
    return failed ? 1 : 0;
}

}  // namespace

extern "C" int stepforge_expand_main(int argc, const char* const* argv, const char* version) {
    // Nothing may unwind into the caller, which may be Rust.
    try {
        return run(argc, argv, version);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
    } catch (...) {
        std::fputs("error: unexpected exception\n", stderr);
    }
    return 1;
}
