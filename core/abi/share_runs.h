// Sharing of the runs of single tokens that an output repeats, as the C
// ABI's records publish them (ffi.h: SF_RUN, and SF_REPEAT with flag 1).
#pragma once

#include <cstddef>

#include "syntax/token.h"
#include "base/vec.h"
#include "ffi.h"

namespace stepforge {

// Runs of single tokens that repeat: a wide struct's setters each list
// every other field by name, one token with the user's span after another,
// so that each list differs from the others in one place. Cut from the
// start of each sequence of single-token siblings into aligned blocks of
// kRunLen records, such lists share most of their blocks. A block met
// again crosses as one SF_REPEAT of the first, which is kept (an SF_RUN
// before it): the host clones the stream it built for it, instead of
// building every token again. Each shared block splits its group's stream
// into more pieces, which the host joins in a call of its own: that pays
// only in lists of kMinRunList records or more (24 fields). Blocks of 8 or
// 24 records save about as much as 16.
constexpr size_t kRunLen = 16;
constexpr size_t kMinRunList = 3 * kRunLen;

// An aligned block of kRunLen single-token records: its first record's
// index, and that record's token. Consecutive single-token records of one
// group come from consecutive tokens, so a block is also a range of tokens,
// whose equality is cheap to test.
struct RunBlock {
    size_t record, tok;
};

// Rewrites `records` (published from `toks`) with every block of `blocks`
// (in record order) that occurs more than once shared: its first
// occurrence kept after an SF_RUN, the others replaced by SF_REPEATs of it.
void share_runs(syntax::Vec<SfToken>& records, const syntax::Vec<syntax::Token>& toks,
                const syntax::Vec<RunBlock>& blocks);

}  // namespace stepforge
