// corpus_check: runs the lexer, the item parser and the expression parser
// over the Rust sources of the crates named in packages.txt (as Debian
// installs them under /usr/share/cargo/registry) and checks that every
// struct/enum/union item and every const/static/let initializer parses and
// prints back to its own tokens.
//
//   corpus_check [--registry DIR] [--jobs N] [--list] [--dump] LISTDIR
//
// LISTDIR holds packages.txt and unstable.txt. Failures listed in
// unstable.txt (`crate-ver/path.rs:LINE reason`, or `crate-ver/path.rs
// reason` for a file that does not lex) are allowed. --list prints every
// failure in that format, --dump every candidate with its tokens. Exit codes: 0 pass, 1 failures, 2 usage,
// 77 skipped (crate sources not installed; STEPFORGE_CORPUS_REQUIRE=1
// turns that into a failure). STEPFORGE_CORPUS_REGISTRY replaces the
// default registry directory when --registry is not given.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "crates.h"
#include "base/std_view.h"
#include "roundtrip.h"
#include "scan.h"
#include "syntax/lexer.h"

namespace fs = std::filesystem;
using corpus::Candidate;
using corpus::CandidateKind;
using corpus::read_file;
using corpus::LineMap;
using corpus::trim;

namespace {

// main gathers the crate files, lets a pool of threads run check_file on them and reports once all
// threads have joined. check_file lexes one source, has the scanner choose token ranges and hands
// each range to the item or the expression check, collecting counts, problems and dump text in a
// FileResult. Results sit at the index of their file, so the output order doesn't depend on which
// thread finished first. Problems are then looked up in the allow-list by the text key_of builds,
// and unmatched problems or malformed list entries make a finished run fail.
constexpr int kSkip = 77;
constexpr size_t kMaxShown = 200;  // unexpected failures printed (--list prints all)

struct Options {
    fs::path list_dir;
    fs::path registry = "/usr/share/cargo/registry";
    // 0 means no choice: main then derives the number from the hardware. `--jobs 0` and a word
    // that atoi can't read end up here too.
    unsigned jobs = 0;
    bool list = false;
    bool dump = false;
};

struct Problem {
    std::string file;  // crate-ver/relative/path.rs
    uint32_t line = 0;  // the keyword's line (0: the whole file)
    uint32_t col = 0;
    std::string what;
    std::string message;
    std::string at;  // where the parser stopped, "L:C"
};

// Filled by one worker and read by main after the join, so it needs no lock.
struct FileResult {
    size_t items = 0, exprs = 0, left_out = 0;
    std::vector<Problem> problems;
    std::string dump;
};

struct Allowed {
    // main sets the value on a match; whatever is still false at the end is noted as stale.
    // Duplicate lines fold into one key.
    std::map<std::string, bool> entries;  // key -> used
    std::vector<std::string> errors;
};

// A file that can't be opened gives an empty list without an error, so every failure then counts
// as unexpected.
Allowed read_unstable(const fs::path& file) {
    Allowed a;
    std::ifstream in(file);
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        // Counted before blank and comment lines are skipped, so that the number in an error
        // matches the line in the file.
        ++n;
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        // The key ends at the first blank: `foo-1.0/a.rs:12 odd syntax` gives `foo-1.0/a.rs:12`.
        // The reason must be there but isn't kept. A line without one adds no entry, so it allows
        // nothing.
        size_t sp = line.find_first_of(" \t");
        if (sp == std::string::npos || trim(line.substr(sp)).empty())
            a.errors.push_back("unstable.txt:" + std::to_string(n) + ": entry without a reason: " + line);
        else
            a.entries[line.substr(0, sp)] = false;
    }
    return a;
}

std::string describe(const syntax::Vec<syntax::Token>& toks, const Candidate& c) {
    const auto& kw = toks[c.keyword];
    std::string name;
    // Looks at two tokens at most, which is enough to step over `mut`: `static mut X` gives `X`.
    // The name stays empty when neither token fits.
    for (uint32_t i = c.keyword + 1; i < toks.size() && i < c.keyword + 3; ++i) {
        if (toks[i].is_ident() && toks[i].text != "mut") {
            name = syntax::std_view(toks[i].text);
            break;
        }
    }
    if (c.kind == CandidateKind::Item) return kw.text + " " + name;
    return kw.text == "let" ? "let initializer" : kw.text + " " + name + " initializer";
}

// Runs on several threads at once and keeps its state in locals. `path` is only read from; `shown`
// is the name that goes into output and keys.
FileResult check_file(const fs::path& path, const std::string& shown, bool dump) {
    FileResult r;
    std::string src = read_file(path);
    // LineMap holds a reference to src, so src must outlive it and stay unchanged.
    LineMap lines(src);
    syntax::SpanTable spans;
    auto lexed = syntax::lex(src, &spans);
    // A span the table doesn't know becomes 0:0, which no real place has because lines and columns
    // start at 1.
    auto pos_of = [&](syntax::Span s) -> std::pair<uint32_t, uint32_t> {
        const auto* range = spans.find(s);
        return range ? lines.at(range->lo) : std::pair<uint32_t, uint32_t>{0, 0};
    };
    if (!lexed) {
        auto [l, c] = lexed.error().messages.empty() ? std::pair<uint32_t, uint32_t>{0, 0}
                                                     : pos_of(lexed.error().messages.front().start);
        r.problems.push_back({shown, 0, 0, "file", "lex: " + lexed.error().message(),
                              std::to_string(l) + ":" + std::to_string(c)});
        return r;
    }
    const auto& toks = lexed->toks;
    corpus::ScanResult scanned = corpus::scan(toks);
    r.left_out = scanned.left_out.size();
    if (dump)
        for (uint32_t k : scanned.left_out)
            r.dump += shown + ":" + std::to_string(pos_of(toks[k].span).first) + " left out: " + toks[k].text.str() + "\n";
    for (const Candidate& c : scanned.candidates) {
        // The parser gets the candidate's tokens alone, so it meets the end of input exactly where
        // the scan ended the candidate.
        syntax::TokenStream ts;
        ts.append(toks.data() + c.begin, toks.data() + c.end);
        bool item = c.kind == CandidateKind::Item;
        (item ? r.items : r.exprs)++;
        if (dump)
            r.dump += shown + ":" + std::to_string(pos_of(toks[c.keyword].span).first) + (item ? " I: " : " E: ") +
                      syntax::to_text(ts) + "\n";
        auto failure = item ? corpus::check_item(ts) : corpus::check_expr(ts);
        if (!failure) continue;
        // back() needs at least one token. The scan guarantees that by putting empty ranges into
        // left_out and not among the candidates.
        syntax::Span at = failure->at.is_call_site() ? ts.toks.back().span : failure->at;
        auto [kl, kc] = pos_of(toks[c.keyword].span);
        auto [el, ec] = pos_of(at);
        r.problems.push_back({shown, kl, kc, describe(toks, c), failure->message,
                              std::to_string(el) + ":" + std::to_string(ec) +
                                  (failure->at.is_call_site() ? " (end)" : "")});
    }
    return r;
}

// The column isn't part of the key, so one entry covers all failures whose keywords share a line.
std::string key_of(const Problem& p) { return p.line ? p.file + ":" + std::to_string(p.line) : p.file; }

int usage() {
    std::fprintf(stderr, "usage: corpus_check [--registry DIR] [--jobs N] [--list] [--dump] LISTDIR\n");
    return 2;
}

// Unset, empty and `0` mean no; other text, even `false`, means yes.
bool required() {
    const char* v = std::getenv("STEPFORGE_CORPUS_REQUIRE");
    return v && *v && std::string(v) != "0";
}

// Returns the exit code for main to pass on.
int missing(const std::string& what) {
    std::printf("corpus: crate sources missing (%s); tests/corpus/install.sh installs them\n", what.c_str());
    if (required()) {
        std::printf("corpus: STEPFORGE_CORPUS_REQUIRE is set, so this is a failure\n");
        return 1;
    }
    std::printf("corpus: skipped\n");
    return kSkip;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    bool registry_given = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // The bound check makes a trailing `--registry` without a value fall through to the usage
        // error, as it starts with `-`. A second directory argument ends there as well.
        if (a == "--registry" && i + 1 < argc) opt.registry = argv[++i], registry_given = true;
        else if (a == "--jobs" && i + 1 < argc) opt.jobs = static_cast<unsigned>(std::atoi(argv[++i]));
        else if (a == "--list") opt.list = true;
        else if (a == "--dump") opt.dump = true;
        else if (!a.empty() && a[0] != '-' && opt.list_dir.empty()) opt.list_dir = a;
        else return usage();
    }
    if (opt.list_dir.empty()) return usage();
    // An empty variable counts as unset and leaves the default in place.
    if (const char* reg = std::getenv("STEPFORGE_CORPUS_REGISTRY"); reg && *reg && !registry_given) opt.registry = reg;
    auto started = std::chrono::steady_clock::now();

    std::vector<std::string> crates = corpus::read_packages(opt.list_dir / "packages.txt");
    // Without this, a run that checked nothing would pass.
    if (crates.empty()) {
        std::printf("corpus: no packages in %s\n", (opt.list_dir / "packages.txt").c_str());
        return 1;
    }
    Allowed allowed = read_unstable(opt.list_dir / "unstable.txt");
    // Malformed entries don't stop the run, but they force exit code 1 at the end even when no
    // failure is unexpected.
    for (auto& e : allowed.errors) std::printf("%s\n", e.c_str());

    std::string absent;
    std::vector<corpus::CrateFile> files = corpus::crate_files(crates, opt.registry, absent);
    if (!absent.empty()) return missing(absent);

    // Sized before the threads start: each worker writes to its own elements and the vector never
    // reallocates under them.
    std::vector<FileResult> results(files.size());
    std::atomic<size_t> next{0};
    // hardware_concurrency may return 0 when it can't tell, which the clamp lifts to 1; 16 becomes
    // 8. An explicit --jobs value isn't clamped.
    unsigned jobs = opt.jobs ? opt.jobs : std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> pool;
    for (unsigned j = 0; j < jobs; ++j)
        pool.emplace_back([&] {
            // The atomic increment gives each index to one thread. A thread stops at its first
            // index past the end: with 3 files and 2 threads, the indices 3 and 4 end them.
            for (size_t i; (i = next++) < files.size();) results[i] = check_file(files[i].first, files[i].second, opt.dump);
        });
    // The workers use locals of main by reference, and the results are complete only after this.
    for (auto& t : pool) t.join();

    size_t items = 0, exprs = 0, left_out = 0, listed = 0, unexpected = 0;
    for (auto& r : results) {
        std::fputs(r.dump.c_str(), stdout);
        items += r.items;
        exprs += r.exprs;
        left_out += r.left_out;
        for (auto& p : r.problems) {
            std::string key = key_of(p);
            // A file entry allows its lexing failure only.
            auto it = allowed.entries.find(key);
            bool ok = it != allowed.entries.end();
            if (ok) it->second = true;
            ok ? ++listed : ++unexpected;
            if (opt.list) {
                // The description and message take the place of the reason that read_unstable
                // demands.
                std::printf("%s %s: %s\n", key.c_str(), p.what.c_str(), p.message.c_str());
            } else if (!ok && unexpected <= kMaxShown) {
                // `unexpected` already includes this problem, so exactly kMaxShown of them get
                // printed.
                if (p.line)
                    std::printf("FAIL %s:%u:%u: %s: %s [at %s]\n", p.file.c_str(), p.line, p.col, p.what.c_str(),
                                p.message.c_str(), p.at.c_str());
                else
                    std::printf("FAIL %s:%s: %s\n", p.file.c_str(), p.at.c_str(), p.message.c_str());
            }
        }
    }
    if (unexpected > kMaxShown) std::printf("... and %zu more (--list prints all)\n", unexpected - kMaxShown);
    for (auto& [key, used] : allowed.entries)
        if (!used) std::printf("note: unstable.txt entry %s matched no failure (fixed? remove it)\n", key.c_str());

    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("corpus: %zu crates, %zu files, %zu items, %zu expressions checked "
                "(%zu macro templates and macro-language inputs left out)\n",
                crates.size(), files.size(), items, exprs, left_out);
    std::printf("corpus: %zu failures: %zu listed in unstable.txt, %zu unexpected (%.2fs, %u jobs)\n", listed + unexpected,
                listed, unexpected, secs, jobs);
    // Stale entries are only noted above and don't change the exit code.
    return unexpected || !allowed.errors.empty() ? 1 : 0;
}
