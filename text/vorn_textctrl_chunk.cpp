// The shared chunk pool of the text controls.
#include "text/vorn_textctrl_chunk.h"

#include <new>

object_pool chunk_pool = {nullptr, "class vorn_textctrl_chunk", chunk_pool_block_bytes,
                          (int)sizeof(vorn_textctrl_chunk)};

namespace {
// Records handed out by chunk_take and not yet returned; a null passed to chunk_release leaves it
// unchanged.
long in_use = 0;
}

vorn_textctrl_chunk* chunk_take() {
    // The pool gives raw storage, so the record is built in place with all five fields cleared.
    auto* chunk = new (pool_take(chunk_pool)) vorn_textctrl_chunk{nullptr, nullptr, {}, 0, 0};
    in_use++;
    return chunk;
}

void chunk_release(vorn_textctrl_chunk* chunk) {
    if (!chunk)
        return;
    in_use--;
    pool_release(chunk_pool, chunk);
}

long chunk_pool_in_use() {
    return in_use;
}
