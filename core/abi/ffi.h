/* The C ABI between the Rust host (host/records.rs) and the C++ core.
 *
 * Token streams cross as flat arrays of records, groups as a header record
 * followed by `len` inner records. Span ids: 0 is the call site; k > 0 is
 * the k-th token record of the input (1-based), whose span the host kept.
 * The core owns its output until the host calls stepforge_free. No C++
 * exception crosses this boundary. */
#ifndef STEPFORGE_FFI_H
#define STEPFORGE_FFI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum SfKind {
#define SF_RECORD_KIND(name, number) name = number,
#include "record_kinds.def"
};
/* SF_TEXT (output only): several whole token trees, all at the call site,
 * as Rust source text for the host to parse in one go; cheaper for rustc
 * than building each token, and the call site is the span parsing gives.
 * SF_REPEAT (output only): the same tree as an earlier group, which has
 * flag bit 2 set ("kept"); `kept` counts which kept group, from 0, in
 * record order. No text, span 0. */
/* For SF_GROUP: bits 0-1: 0 parenthesis, 1 brace, 2 bracket, 3 none; in
 * the output, bit 2: kept for an SF_REPEAT.
 * For SF_PUNCT: 0 alone, 1 joint.
 * For SF_IDENT and SF_LITERAL: 0, or in the output 1: the same text as the
 * input token its span id names, so the host may reuse that token. */
typedef struct SfToken {
    uint8_t kind;
    uint8_t flag;
    uint32_t span;
    uint32_t len;  /* SF_GROUP: the records inside it; 0 otherwise */
    uint32_t kept; /* SF_REPEAT: the kept group it repeats; 0 otherwise */
    const char* text;
    size_t text_len;
} SfToken;

typedef struct SfOutput {
    const SfToken* tokens;
    size_t count;
    void* owner;
} SfOutput;

SfOutput stepforge_derive(const SfToken* input, size_t count);
void stepforge_free(SfOutput output);

#ifdef __cplusplus
}
#endif

#endif
