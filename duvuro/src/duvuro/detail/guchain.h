// The oldest-to-newest chain of blocks the allocators keep: a node with
// `older` and `newer` links, the chain's two ends held by its owner.
// Internal: not installed.
#ifndef DUVURO_DETAIL_GUCHAIN_H
#define DUVURO_DETAIL_GUCHAIN_H

namespace duvuro {
namespace detail {

// Puts node at the newest end.
template <class Node>
inline void ChainAppendNewest(Node*& oldest, Node*& newest, Node* node)
{
    node->older = newest;
    node->newer = nullptr;
    if (newest)
        newest->newer = node;
    else
        oldest = node;
    newest = node;
}

// Takes node out of the chain; its own links are left as they were.
template <class Node>
inline void ChainUnlink(Node*& oldest, Node*& newest, Node* node)
{
    (node->older ? node->older->newer : oldest) = node->newer;
    (node->newer ? node->newer->older : newest) = node->older;
}

} // namespace detail
} // namespace duvuro

#endif
