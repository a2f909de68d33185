// A stand-in games site on 127.0.0.1 over HTTPS (tests/support/local_site.py), with a
// self-signed certificate made for it. Answers are queued before each ask; every request it
// received can be read back.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/format.h"
#include "support/temp_folder.h"
#include "val/read.h"

extern char** environ;

namespace test_support {

class LocalSite {
 public:
  // Makes the certificate in `folder` and starts the server there; none when either fails.
  static std::unique_ptr<LocalSite> start(const std::filesystem::path& folder) {
    const std::string make_certificate = common::format(
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 -keyout {0}/key.pem -out {0}/cert.pem >/dev/null 2>&1",
        folder.string());
    if (std::system(make_certificate.c_str()) != 0) return nullptr;
    int out[2];
    if (::pipe(out) != 0) return nullptr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string script = KESTRUNE_SOURCE_DIR "/tests/support/local_site.py";
    std::string folder_text = folder.string(), program = "python3";
    char* argv[] = {program.data(), const_cast<char*>(script.c_str()), folder_text.data(), nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, "python3", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
      ::close(out[0]);
      return nullptr;
    }
    std::string port;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') port += c;
    ::close(out[0]);
    auto site = std::unique_ptr<LocalSite>(new LocalSite(folder, pid, port));
    if (port.empty()) return nullptr;
    return site;
  }

  ~LocalSite() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  LocalSite(const LocalSite&) = delete;
  LocalSite& operator=(const LocalSite&) = delete;

  std::string address() const { return "https://127.0.0.1:" + port_; }
  std::filesystem::path certificate() const { return folder_ / "cert.pem"; }

  // Replaces the queue of answers with this JSON list (see local_site.py).
  void queue(const std::string& answers) const { std::ofstream(folder_ / "answers.json") << answers; }

  // The requests received since the last forget_requests, oldest first.
  std::vector<val::JsonValue> requests() const {
    std::vector<val::JsonValue> list;
    std::ifstream in(folder_ / "requests.jsonl");
    std::string line;
    while (std::getline(in, line)) {
      if (auto value = val::parse(line)) list.push_back(std::move(*value));
    }
    return list;
  }
  void forget_requests() const { std::filesystem::remove(folder_ / "requests.jsonl"); }

 private:
  LocalSite(std::filesystem::path folder, pid_t pid, std::string port)
      : folder_(std::move(folder)), pid_(pid), port_(std::move(port)) {}
  std::filesystem::path folder_;
  pid_t pid_;
  std::string port_;
};

// A fixture whose tests share one local site, started once for the suite; each test starts
// with no requests recorded.
class WithLocalSite : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_folder_ = std::make_unique<TempFolder>();
    site_ = LocalSite::start(server_folder_->path());
  }
  static void TearDownTestSuite() {
    site_.reset();
    server_folder_.reset();
  }
  void SetUp() override {
    ASSERT_NE(site_, nullptr) << "the local site didn't start (python3, openssl)";
    site_->forget_requests();
  }

  inline static std::unique_ptr<TempFolder> server_folder_;
  inline static std::unique_ptr<LocalSite> site_;
};

}  // namespace test_support
