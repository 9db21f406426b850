// Files: the tests by path that both platforms build on FileStat alone.
#include "duvuro/os/guos.h"

namespace duvuro {
namespace os {

bool FileExists(const GWCHAR* path)
{
    FileStatus st;
    return FileStat(path, &st) && !st.isFolder;
}

bool FolderExists(const GWCHAR* path)
{
    FileStatus st;
    return FileStat(path, &st) && st.isFolder;
}

} // namespace os
} // namespace duvuro
