#ifndef BRENVO_TESTS_SUPPORT_KILLED_WRITER_H_
#define BRENVO_TESTS_SUPPORT_KILLED_WRITER_H_

// Kill tests: a child process runs a series of writes and reports each completed step
// through a pipe; the parent kills it with SIGKILL part-way and then checks what the files
// hold. Every step reported before the kill is complete.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace brenvo::testing_support {

struct KilledWriter {
  int last_reported = -1;  // the highest step the child reported, -1 for none
  bool killed = false;     // false when the child ended on its own before the kill
};

// Runs `write_series(report)` in a child process; `report(step)` tells the parent that the
// step is complete (steps count up from 0). Once the child has reported `kill_after` or
// more, the parent waits `delay_us` microseconds and kills it. Steps reported while the kill
// was on its way are counted too.
inline KilledWriter RunAndKill(
    const std::function<void(const std::function<void(int)>&)>& write_series, int kill_after,
    unsigned delay_us = 0) {
  KilledWriter result;
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return result;
  const pid_t child = ::fork();
  if (child < 0) return result;
  if (child == 0) {
    ::close(pipe_fds[0]);
    write_series([&](int step) {
      if (::write(pipe_fds[1], &step, sizeof step) != sizeof step) ::_exit(1);
    });
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  int step = 0;
  while (result.last_reported < kill_after &&
         ::read(pipe_fds[0], &step, sizeof step) == sizeof step) {
    result.last_reported = step;
  }
  if (delay_us > 0) ::usleep(delay_us);
  ::kill(child, SIGKILL);
  while (::read(pipe_fds[0], &step, sizeof step) == sizeof step) result.last_reported = step;
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  result.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  return result;
}

}  // namespace brenvo::testing_support

#endif  // BRENVO_TESTS_SUPPORT_KILLED_WRITER_H_
