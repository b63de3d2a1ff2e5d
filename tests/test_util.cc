/*
 * Provides temporary folders, a fixture sysfs tree and a way to run a child process to its end.
 * The folder, file and pipe helpers throw std::runtime_error when their setup fails, while a child
 * that cannot start shows up as an exit code. runProcess does everything in one call: it forks,
 * collects both outputs and then reaps the child.
 */
#include "test_util.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace tovrime::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tovrime-test-XXXXXX").string();
  // The X's are replaced in place, so path_ is set from pattern only after this call.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  // Takes the error of a failed removal, which would otherwise be thrown from a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

void makeSysfsTree(const std::filesystem::path& root,
                   const std::vector<FixtureFunction>& functions) {
  std::filesystem::create_directories(root);
  for (const FixtureFunction& f : functions) {
    const auto dir = root / f.name;
    std::filesystem::create_directories(dir);
    writeFile(dir / "class", f.classText);
    if (f.configSize >= 0) {
      std::string config(256, '\0');
      // The IDs are stored low byte first: device 0x1041 becomes 41 at offset 2 and 10 at offset
      // 3.
      config[0] = static_cast<char>(f.vendorId & 0xFF);
      config[1] = static_cast<char>(f.vendorId >> 8);
      config[2] = static_cast<char>(f.deviceId & 0xFF);
      config[3] = static_cast<char>(f.deviceId >> 8);
      // At most the 256 bytes of config are written, even for a larger configSize.
      writeFile(dir / "config", std::string_view(config).substr(0, f.configSize));
    }
  }
}

ProcessResult runProcess(const std::vector<std::string>& argv, const std::filesystem::path& cwd) {
  std::array<int, 2> outPipe{};
  std::array<int, 2> errPipe{};
  if (::pipe(outPipe.data()) != 0 || ::pipe(errPipe.data()) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, STDIN_FILENO);
    ::dup2(outPipe[1], STDOUT_FILENO);
    ::dup2(errPipe[1], STDERR_FILENO);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    // 126 stands for a cwd that cannot be entered, 127 for a failed exec; both reach the caller as
    // exitCode.
    if (::chdir(cwd.c_str()) != 0) {
      ::_exit(126);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) {
      args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  // The parent has given up its write ends by now. Were they still open, the reads would never see
  // the end of the output and the loop would not finish.
  ProcessResult result;
  std::array<pollfd, 2> fds{pollfd{outPipe[0], POLLIN, 0}, pollfd{errPipe[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    ::poll(fds.data(), fds.size(), -1);
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // A closed pipe has fd -1, which poll passes over. A hang-up also sets revents, and the read
      // below then returns 0 and closes that end.
      if (fds[i].fd < 0 || fds[i].revents == 0) {
        continue;
      }
      std::array<char, 4096> buffer{};
      const ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
      if (n <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
        continue;
      }
      (i == 0 ? result.out : result.err).append(buffer.data(), static_cast<std::size_t>(n));
    }
  }
  // Reaped only after both pipes have closed. Just one of exitCode and termSignal is set, and the
  // other keeps its default.
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.termSignal = WTERMSIG(status);
  }
  return result;
}

}  // namespace tovrime::test
