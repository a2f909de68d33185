/*
 * Looks at the name itself with lstat, so links aren't followed.
 */
#include "maker/files.h"

#include <sys/stat.h>

namespace maker {

bool something_at(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace maker
