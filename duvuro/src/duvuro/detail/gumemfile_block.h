// The block size of the memory file's reading, decoding and scrambling.
// Internal: not installed.
#ifndef DUVURO_DETAIL_GUMEMFILE_BLOCK_H
#define DUVURO_DETAIL_GUMEMFILE_BLOCK_H

#include <cstdint>

namespace duvuro {
namespace detail {

// 1,048,576 bytes: the block of the "#GENCRYPT" format, by which content is
// read, decoded and scrambled. The fuzz target and the tests make it small
// (at least 16 bytes) so that small inputs cross block boundaries; files
// scrambled under another size are not that format. Process-wide, unlocked.
constexpr uint64_t kMemFileBlockDefault = 1048576;
extern uint64_t g_memFileBlockSize;

} // namespace detail
} // namespace duvuro

#endif
