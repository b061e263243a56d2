// corpus_expand: runs #[derive(Stepforge)] on every struct with named fields
// in the sources of the crates named in tests/corpus/packages.txt, and
// writes the self-contained ones, with their expansions, as Rust files for
// rustc to judge (run.sh does both).
//
//   corpus_expand [--registry DIR] [--jobs N] [--list]
//                 [--emit DIR [--sample N] [--batch N]] CORPUS_DIR
//
// Each struct is handed to the derive as rustc would hand it: its outer
// attributes without the derive attributes, then the item. A struct must
// not crash the derive and must not be rejected by the syntax layer. The
// derive's own option errors are expected only on structs carrying
// `#[builder(...)]` attributes of another derive, and the rejections by
// design of a field named `build` and of a field whose type is unsized;
// those are counted apart.
// Structs the corpus test lists as not Rust (CORPUS_DIR/unstable.txt) are
// left out.
//
// --emit writes batch_NN.rs files of --batch (50) modules, one per struct
// whose names all resolve to std items (see names.h), and index.tsv
// (`file start-line end-line origin` per module). --sample N writes N of
// them, evenly spread over the corpus order; 0 (the default) writes all.
// --list prints every struct rejected for foreign `#[builder]` attributes
// and the reasons structs were not written.
//
// Exit codes: 0 pass, 1 failures, 2 usage, 77 skipped (crate sources not
// installed; STEPFORGE_CORPUS_REQUIRE=1 makes that a failure).
#include <algorithm>
#include <atomic>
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

#include "cli/diagnostic.h"
#include "base/std_view.h"
#include "names.h"
#include "sample.h"
#include "abi/records.h"
#include "derive/expand.h"
#include "syntax/grammar.h"
#include "syntax/lexer.h"
#include "tests/corpus/crates.h"
#include "tests/corpus/scan.h"

namespace fs = std::filesystem;
using syntax::Delimiter;
using syntax::Token;
using corpus::read_file;
using corpus::LineMap;
using corpus::trim;

namespace {

constexpr int kSkip = 77;

struct Options {
    fs::path corpus_dir;
    fs::path registry = "/usr/share/cargo/registry";
    fs::path emit;
    unsigned jobs = 0;
    size_t sample = 0;
    size_t batch = 50;
    bool list = false;
};

enum class Outcome { Expanded, ForeignBuilder, ByDesign, SyntaxError, DeriveError, NotRust };

struct Found {
    std::string file;  // crate-ver/relative/path.rs
    uint32_t line = 0, col = 0;
    std::string name;
    Outcome outcome = Outcome::Expanded;
    std::string message;  // the error, with its position
    bool parsed = false;
    corpus_expand::TypeNeeds needs;
    std::string cleaned;
};

struct FileResult {
    std::vector<Found> structs;
    corpus_expand::FileNames names;
    std::string lex_error;
};

// The keys (`crate-ver/path.rs:LINE`) of unstable.txt.
std::set<std::string> read_not_rust(const fs::path& file) {
    std::set<std::string> keys;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        keys.insert(line.substr(0, line.find_first_of(" \t")));
    }
    return keys;
}

bool is_derive_attr(const syntax::Vec<Token>& t, uint32_t hash) {
    const Token& group = t[hash + 1];
    return group.len >= 2 && t[hash + 2].is_ident("derive") && t[hash + 3].is_group(Delimiter::Parenthesis) &&
           t[hash + 3].tree_end(hash + 3) == group.tree_end(hash + 1);
}

// The derive's input for the item [begin, end): its outer attributes but
// the derive ones, then the rest of the item.
syntax::TokenStream derive_input(const syntax::Vec<Token>& t, uint32_t begin, uint32_t end) {
    syntax::TokenStream ts;
    uint32_t i = begin;
    while (i + 1 < end && t[i].is_punct('#') && t[i + 1].is_group(Delimiter::Bracket)) {
        auto next = static_cast<uint32_t>(t[i + 1].tree_end(i + 1));
        if (!is_derive_attr(t, i)) ts.append(t.data() + i, t.data() + next);
        i = next;
    }
    ts.append(t.data() + i, t.data() + end);
    return ts;
}

// Whether the item [keyword, end) ends in a brace body: a struct with
// named fields (a unit or tuple struct ends in `;`).
bool named_fields(const syntax::Vec<Token>& t, uint32_t keyword, uint32_t end) {
    uint32_t last = keyword;
    for (uint32_t i = keyword; i < end; i = static_cast<uint32_t>(t[i].tree_end(i))) last = i;
    return t[last].is_group(Delimiter::Brace);
}

bool has_builder_attr(const syntax::Vec<syntax::Attribute>& attrs) {
    for (auto& a : attrs)
        if (a.path.segments.size() == 1 && a.path.segments[0].ident.text == "builder") return true;
    return false;
}

// A field named `build`, which the derive rejects by design (its setter
// would clash with the builder's `build` method).
bool has_build_field(const syntax::DeriveInput& item) {
    for (auto& f : item.fields.fields)
        if (f.ident && f.ident->unraw() == "build") return true;
    return false;
}

// The one error is a rejection by design: a field named `build`, or one of
// a type whose size is unknown (no builder can hold it).
bool rejected_by_design(const syntax::DeriveInput& item, const syntax::Vec<syntax::ErrorMessage>& errors) {
    if (errors.size() != 1) return false;
    const std::string_view unsized = "; a builder cannot hold it", m = syntax::std_view(errors[0].message);
    return has_build_field(item) || (m.size() > unsized.size() && m.substr(m.size() - unsized.size()) == unsized);
}

bool has_builder_attr(const syntax::DeriveInput& item) {
    if (has_builder_attr(item.attrs)) return true;
    for (auto& f : item.fields.fields)
        if (has_builder_attr(f.attrs)) return true;
    return false;
}

FileResult check_file(const fs::path& path, const std::string& shown, const std::set<std::string>& not_rust) {
    FileResult r;
    std::string src = read_file(path);
    LineMap lines(src);
    syntax::SpanTable spans;
    auto lexed = syntax::lex(src, &spans);
    if (!lexed) {
        r.lex_error = lexed.error().message();
        return r;
    }
    auto pos_of = [&](syntax::Span s) {
        const auto* range = spans.find(s);
        return range ? lines.at(range->lo) : std::pair<uint32_t, uint32_t>{0, 0};
    };
    const auto& toks = lexed->toks;
    r.names = corpus_expand::collect_names(toks);
    for (const corpus::Candidate& c : corpus::scan(toks).candidates) {
        if (c.kind != corpus::CandidateKind::Item || !toks[c.keyword].is_ident("struct") ||
            !named_fields(toks, c.keyword, c.end))
            continue;
        Found f;
        f.file = shown;
        std::tie(f.line, f.col) = pos_of(toks[c.keyword].span);
        f.name = c.keyword + 1 < c.end ? syntax::std_view(toks[c.keyword + 1].text) : "";
        if (not_rust.count(shown + ":" + std::to_string(f.line))) {
            f.outcome = Outcome::NotRust;
            r.structs.push_back(std::move(f));
            continue;
        }
        syntax::TokenStream input = derive_input(toks, c.begin, c.end);
        auto where = [&](syntax::Span s) {
            auto [l, col] = pos_of(s);
            return " [at " + std::to_string(l) + ":" + std::to_string(col) + "]";
        };
        auto item = syntax::parse_derive_input(input);
        if (!item) {
            f.outcome = Outcome::SyntaxError;
            const auto& m = item.error().messages;
            f.message = item.error().message() + (m.empty() ? "" : where(m.front().start));
            r.structs.push_back(std::move(f));
            continue;
        }
        f.parsed = true;
        f.needs = corpus_expand::struct_needs(*item);
        f.cleaned = corpus_expand::clean_struct(*item);
        syntax::TokenStream out = stepforge::published_tokens(stepforge::derive_stepforge(std::move(input))).value_or(syntax::TokenStream{});
        auto errors = stepforge::cli::take_compile_errors(out);
        if (!errors.empty()) {
            f.outcome = has_builder_attr(*item) ? Outcome::ForeignBuilder
                        : rejected_by_design(*item, errors) ? Outcome::ByDesign
                                                            : Outcome::DeriveError;
            for (auto& e : errors) f.message += (f.message.empty() ? "" : "; ") + e.message + where(e.start);
        } else if (out.empty()) {
            f.outcome = Outcome::DeriveError;
            f.message = "empty expansion";
        }
        r.structs.push_back(std::move(f));
    }
    return r;
}

int usage() {
    std::fprintf(stderr,
                 "usage: corpus_expand [--registry DIR] [--jobs N] [--list] [--emit DIR [--sample N] [--batch N]] "
                 "CORPUS_DIR\n");
    return 2;
}

int missing(const std::string& what) {
    std::printf("corpus_expand: crate sources missing (%s); tests/corpus/install.sh installs them\n", what.c_str());
    const char* v = std::getenv("STEPFORGE_CORPUS_REQUIRE");
    if (v && *v && std::string(v) != "0") {
        std::printf("corpus_expand: STEPFORGE_CORPUS_REQUIRE is set, so this is a failure\n");
        return 1;
    }
    std::printf("corpus_expand: skipped\n");
    return kSkip;
}

std::string crate_dir_of(const std::string& shown) { return shown.substr(0, shown.find('/')); }

// Writes the modules in batches; returns the number of failures.
size_t emit(const Options& opt, const std::vector<const Found*>& chosen, const std::vector<std::vector<std::string>>& uses) {
    std::error_code ec;
    fs::create_directories(opt.emit, ec);
    for (const auto& entry : fs::directory_iterator(opt.emit, ec))
        if (entry.path().extension() == ".rs" && entry.path().filename().string().rfind("batch_", 0) == 0)
            fs::remove(entry.path(), ec);
    std::ofstream index(opt.emit / "index.tsv");
    size_t failures = 0, written = 0;
    std::string text;
    size_t line = 0, batch = 0, in_batch = 0;
    auto flush = [&] {
        if (in_batch == 0) return;
        char name[32];
        std::snprintf(name, sizeof name, "batch_%02zu.rs", batch);
        std::ofstream(opt.emit / name) << text;
        ++batch;
        in_batch = 0;
    };
    for (size_t k = 0; k < chosen.size(); ++k) {
        const Found& f = *chosen[k];
        std::string origin = f.file + ":" + std::to_string(f.line) + " struct " + f.name;
        char mod[32];
        std::snprintf(mod, sizeof mod, "s%04zu", k);
        corpus_expand::Module m = corpus_expand::make_module(f.cleaned, uses[k], mod, origin);
        if (!m.error.empty()) {
            std::printf("FAIL %s: the cleaned struct was rejected: %s\n", origin.c_str(), m.error.c_str());
            ++failures;
            continue;
        }
        if (in_batch == 0) {
            text = "// Corpus structs with their #[derive(Stepforge)] expansion (tests/corpus_expand).\n"
                   "#![allow(warnings)]\nextern crate alloc;\n\n";
            line = 1 + static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
        }
        size_t start = line;
        text += m.text + "\n";
        line += static_cast<size_t>(std::count(m.text.begin(), m.text.end(), '\n')) + 1;
        char name[32];
        std::snprintf(name, sizeof name, "batch_%02zu.rs", batch);
        index << name << '\t' << start << '\t' << line - 1 << '\t' << origin << '\n';
        ++written;
        if (++in_batch == opt.batch) flush();
    }
    flush();
    std::printf("corpus_expand: %zu structs written in %zu files to %s\n", written, batch, opt.emit.c_str());
    return failures;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    bool registry_given = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool more = i + 1 < argc;
        if (a == "--registry" && more) opt.registry = argv[++i], registry_given = true;
        else if (a == "--jobs" && more) opt.jobs = static_cast<unsigned>(std::atoi(argv[++i]));
        else if (a == "--emit" && more) opt.emit = argv[++i];
        else if (a == "--sample" && more) opt.sample = static_cast<size_t>(std::atol(argv[++i]));
        else if (a == "--batch" && more) opt.batch = std::max<size_t>(1, static_cast<size_t>(std::atol(argv[++i])));
        else if (a == "--list") opt.list = true;
        else if (!a.empty() && a[0] != '-' && opt.corpus_dir.empty()) opt.corpus_dir = a;
        else return usage();
    }
    if (opt.corpus_dir.empty()) return usage();
    if (const char* reg = std::getenv("STEPFORGE_CORPUS_REGISTRY"); reg && *reg && !registry_given) opt.registry = reg;

    std::vector<std::string> crates = corpus::read_packages(opt.corpus_dir / "packages.txt");
    if (crates.empty()) {
        std::printf("corpus_expand: no packages in %s\n", (opt.corpus_dir / "packages.txt").c_str());
        return 1;
    }
    std::set<std::string> not_rust = read_not_rust(opt.corpus_dir / "unstable.txt");

    std::string absent;
    std::vector<corpus::CrateFile> files = corpus::crate_files(crates, opt.registry, absent);
    if (!absent.empty()) return missing(absent);

    std::vector<FileResult> results(files.size());
    std::atomic<size_t> next{0};
    unsigned jobs = opt.jobs ? opt.jobs : std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> pool;
    for (unsigned j = 0; j < jobs; ++j)
        pool.emplace_back([&] {
            for (size_t i; (i = next++) < files.size();) results[i] = check_file(files[i].first, files[i].second, not_rust);
        });
    for (auto& t : pool) t.join();

    // Crate-wide names, for deciding what a file's names refer to.
    std::map<std::string, corpus_expand::CrateNames> crate_names;
    for (size_t i = 0; i < files.size(); ++i) {
        auto& c = crate_names[crate_dir_of(files[i].second)];
        c.declared.insert(results[i].names.declared.begin(), results[i].names.declared.end());
        c.foreign_glob |= results[i].names.foreign_glob;
    }

    size_t counts[6] = {};
    size_t failures = 0, lex_errors = 0;
    std::vector<const Found*> eligible;
    std::vector<std::vector<std::string>> eligible_uses;
    std::set<std::string> seen;  // cleaned texts: a struct copied between versions is checked once
    std::map<std::string, size_t> reasons;
    for (size_t i = 0; i < files.size(); ++i) {
        const FileResult& r = results[i];
        if (!r.lex_error.empty()) ++lex_errors;
        for (const Found& f : r.structs) {
            ++counts[static_cast<int>(f.outcome)];
            std::string where = f.file + ":" + std::to_string(f.line) + ":" + std::to_string(f.col) + " struct " + f.name;
            if (f.outcome == Outcome::SyntaxError || f.outcome == Outcome::DeriveError) {
                ++failures;
                std::printf("FAIL %s: %s: %s\n", where.c_str(),
                            f.outcome == Outcome::SyntaxError ? "syntax error" : "derive error", f.message.c_str());
            } else if (f.outcome == Outcome::ForeignBuilder && opt.list) {
                std::printf("BUILDER %s: %s\n", where.c_str(), f.message.c_str());
            } else if (f.outcome == Outcome::ByDesign) {
                std::printf("note: %s: rejected as designed: %s\n", where.c_str(), f.message.c_str());
            }
            if (!f.parsed || f.outcome == Outcome::DeriveError || f.outcome == Outcome::ByDesign) continue;
            auto res = corpus_expand::resolve(f.needs, r.names, crate_names[crate_dir_of(f.file)]);
            if (!res.reject.empty()) {
                // The reason's kind, without the name it mentions.
                std::string kind = res.reject;
                if (size_t a = kind.find('`'), b = kind.find('`', a + 1); a != std::string::npos && b != std::string::npos)
                    kind.replace(a, b - a + 1, "NAME");
                ++reasons[kind];
                continue;
            }
            if (!seen.insert(f.cleaned).second) {
                ++reasons["same struct as an earlier one"];
                continue;
            }
            eligible.push_back(&f);
            eligible_uses.push_back(res.uses);
        }
    }
    size_t structs = 0;
    for (size_t c : counts) structs += c;
    std::printf("corpus_expand: %zu crates, %zu files (%zu do not lex), %zu structs with named fields\n", crates.size(),
                files.size(), lex_errors, structs);
    std::printf("corpus_expand: %zu expanded, %zu rejected for #[builder] attributes of another derive, "
                "%zu rejected by design (a field named `build` or of unsized type), %zu syntax failures, %zu other derive errors, "
                "%zu left out (not Rust, per unstable.txt)\n",
                counts[0], counts[1], counts[2], counts[3], counts[4], counts[5]);
    std::printf("corpus_expand: %zu distinct structs with self-contained types\n", eligible.size());
    if (opt.list)
        for (auto& [why, n] : reasons) std::printf("not self-contained: %5zu  %s\n", n, why.c_str());

    if (!opt.emit.empty()) {
        std::vector<const Found*> chosen = eligible;
        std::vector<std::vector<std::string>> uses = eligible_uses;
        if (opt.sample && opt.sample < eligible.size()) {
            chosen.clear();
            uses.clear();
            for (size_t k = 0; k < opt.sample; ++k) {
                size_t at = k * eligible.size() / opt.sample;
                chosen.push_back(eligible[at]);
                uses.push_back(eligible_uses[at]);
            }
        }
        failures += emit(opt, chosen, uses);
    }
    return failures ? 1 : 0;
}
