/*
 * The child's output and error text go to two temporary files, which are read back once it has
 * ended. With files instead of pipes, a child that prints a lot cannot block on a full pipe while
 * the parent sits in waitpid.
 */
#pragma once
// Test support: runs a program with an argument vector (no shell) and
// collects what it printed.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <string>
#include <vector>

extern char** environ;

namespace kvtest {

struct RunResult {
    // Stays -1 when the temporary files or the start fail, which no exit code (0 to 255) can
    // equal.
    int status = -1;
    std::string out, err;
};

inline std::string ReadAll(int fd)
{
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
    return s;
}

inline RunResult RunProgram(const std::string& program, const std::vector<std::string>& args)
{
    RunResult r;
    char outName[] = "/tmp/kvtest-outXXXXXX";
    char errName[] = "/tmp/kvtest-errXXXXXX";
    int out = mkstemp(outName), err = mkstemp(errName);
    if (out < 0 || err < 0) return r;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out, 1);
    posix_spawn_file_actions_adddup2(&fa, err, 2);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    // The pointers refer to the caller's strings, which outlive the call.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ) == 0) {
        int st = 0;
        waitpid(pid, &st, 0);
        // A child ended by signal 9 gives 137.
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    posix_spawn_file_actions_destroy(&fa);
    // The child's descriptors share their file offset with these, so it stands after the printed
    // text.
    lseek(out, 0, SEEK_SET);
    lseek(err, 0, SEEK_SET);
    r.out = ReadAll(out);
    r.err = ReadAll(err);
    close(out);
    close(err);
    unlink(outName);
    unlink(errName);
    return r;
}

} // namespace kvtest
