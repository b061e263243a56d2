/*
 * Pipes source text through the external `rustfmt` found on PATH and returns what it prints, or
 * nullopt on failure, so a caller can tell it got no formatted text. Two pipes are made, the child
 * is spawned on their far ends, and one poll loop feeds and drains it until its output ends. Only
 * then is the child waited for and its exit status judged.
 */
#include "rustfmt.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace stepforge::cli {

namespace {

struct Fd {
    int fd = -1;
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

// Writes `input` to `to` and reads `from` to its end, both at once so that
// neither side can block the other on a full pipe.
bool exchange(Fd& to, Fd& from, const std::string& input, std::string& output) {
    size_t written = 0;
    if (input.empty()) to.reset();
    while (from.fd >= 0) {
        pollfd fds[2] = {{from.fd, POLLIN, 0}, {to.fd, POLLOUT, 0}};
        int n = ::poll(fds, to.fd >= 0 ? 2 : 1, -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write may take only part of the input; `written` carries the offset to the next round,
        // and EINTR or EAGAIN just polls again.
        if (to.fd >= 0 && fds[1].revents) {
            ssize_t w = ::write(to.fd, input.data() + written, input.size() - written);
            if (w < 0 && errno != EINTR && errno != EAGAIN) return false;
            if (w > 0) written += static_cast<size_t>(w);
            if (written == input.size()) to.reset();
        }
        if (fds[0].revents) {
            char buf[65536];
            ssize_t r = ::read(from.fd, buf, sizeof buf);
            if (r < 0 && errno != EINTR && errno != EAGAIN) return false;
            if (r == 0) from.reset();
            if (r > 0) output.append(buf, static_cast<size_t>(r));
        }
    }
    // False when the output ended before all input was taken, even if some output arrived.
    return written == input.size();
}

}  // namespace

syntax::Optional<std::string> run_rustfmt(const std::string& source) {
    int in_pipe[2], out_pipe[2];
    // Close-on-exec keeps the child from inheriting the write end of its own stdin, which would
    // hide end of file from it; the dup2 copies stay open.
    if (::pipe2(in_pipe, O_CLOEXEC) != 0) return syntax::nullopt;
    Fd in_read{in_pipe[0]}, in_write{in_pipe[1]};
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) return syntax::nullopt;
    Fd out_read{out_pipe[0]}, out_write{out_pipe[1]};

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return syntax::nullopt;
    posix_spawn_file_actions_adddup2(&actions, in_read.fd, 0);
    posix_spawn_file_actions_adddup2(&actions, out_write.fd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char arg0[] = "rustfmt", arg1[] = "--edition", arg2[] = "2021";
    char* argv[] = {arg0, arg1, arg2, nullptr};
    pid_t pid = -1;
    int spawned = posix_spawnp(&pid, "rustfmt", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its copy of the child's stdout, or reading would never reach end of
    // file.
    in_read.reset();
    out_write.reset();
    if (spawned != 0) return syntax::nullopt;
    // Only our ends: the child's share no file description with them.
    ::fcntl(in_write.fd, F_SETFL, O_NONBLOCK);
    ::fcntl(out_read.fd, F_SETFL, O_NONBLOCK);

    std::string output;
    bool complete = exchange(in_write, out_read, source, output);
    in_write.reset();
    out_read.reset();
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Empty output counts as failure even with exit status 0.
    if (!complete || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || output.empty()) return syntax::nullopt;
    return output;
}

}  // namespace stepforge::cli
