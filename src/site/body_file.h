// The file an ask's body is written into for curl to read: made new in the temporary folder
// (never an existing name, never through a link), readable by its owner alone, and removed
// whatever happens: when the ask ends, when the program exits with an ask under way, and, where
// the program asks for it (remove_body_files from a signal handler), when a signal ends it.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"
#include "site/body.h"

namespace site {

class BodyFile {
 public:
  // Makes the file for an ask with the action's name in it. Fails with "{path}: {why}".
  static Result<BodyFile> make(std::string_view action);
  BodyFile(BodyFile&& other) noexcept;
  BodyFile& operator=(BodyFile&&) = delete;
  ~BodyFile();

  const std::string& path() const { return path_; }

  // Writes the body and closes the file. Fails with "{path}: {why}".
  Result<void> write(const std::function<Result<void>(const BodySink& sink)>& body);

 private:
  BodyFile(std::string path, int fd);
  std::string path_;
  int fd_;
  int slot_;  // where the path is noted for remove_body_files, or -1
};

// Removes every body file that exists now. Safe to call from a signal handler (it only unlinks
// names noted beforehand), so a program ended by a signal leaves no copy of a pack behind.
void remove_body_files();

}  // namespace site
