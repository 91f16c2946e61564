/*
 * Runs the real tool binary as a child process against a simulated module whose state lives in a
 * temporary folder, and collects its standard output and error through pipes under a deadline.
 * ChildEnvironment preloads the simulated module, plus any fault library and its OLMREADFAULT_*
 * settings from FileFaultAt or RunFaultOf. RunControl can start the child with its stdout pipe
 * already full, kill it when a predicate holds, close descriptors or cap file size. Folders from
 * MakeTempFolder are recorded in one static list and removed when the test program ends. The
 * remaining helpers build Intel HEX records, compare module memory with wanted bytes and list or
 * write files.
 */
#include "ToolRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace testsupport {

namespace {

// Folders made by this test program, removed when it ends.
struct TempFolders {
    std::vector<std::string> paths;
    // Uses the error_code overload so that a folder that cannot be removed does not throw from a
    // destructor at program exit.
    ~TempFolders()
    {
        std::error_code ignored;
        for (const std::string& path : paths)
            std::filesystem::remove_all(path, ignored);
    }
};

TempFolders& Folders()
{
    // A function-local static is built on first use and destroyed at exit, so every folder
    // recorded here is removed then.
    static TempFolders folders;
    return folders;
}

// Fills the pipe that `writeEnd` writes to; gives the bytes it took.
size_t FillPipe(int writeEnd)
{
    const int flags = fcntl(writeEnd, F_GETFL);
    // Non-blocking, so a write into the full pipe fails with EAGAIN and ends the loop instead of
    // hanging.
    fcntl(writeEnd, F_SETFL, flags | O_NONBLOCK);
    static const char Filler[4096] = {};
    size_t filled = 0;
    for (;;) {
        const ssize_t taken = write(writeEnd, Filler, sizeof Filler);
        if (taken > 0)
            filled += static_cast<size_t>(taken);
        else if (taken == 0 || errno != EINTR)
            break;
    }
    // Byte by byte, the last room a page-sized write did not find.
    while (write(writeEnd, Filler, 1) == 1)
        ++filled;
    // The flags are restored before the fork, so the child's writes block on the full pipe, which
    // is the state WaitUntilWritingStdout looks for.
    fcntl(writeEnd, F_SETFL, flags);
    return filled;
}

// Waits until process `pid` waits in a write to its standard output (or 30 s have gone).
void WaitUntilWritingStdout(pid_t pid)
{
    // The first line of /proc/<pid>/syscall begins with the number of the call being waited in and
    // then its first argument in hex, so this prefix means a write to descriptor 1.
    const std::string waiting = std::to_string(SYS_write) + " 0x1 ";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
        std::string now;
        std::getline(syscall, now);
        if (now.rfind(waiting, 0) == 0)
            return;
        // Checks every millisecond; when 30 s pass it returns without a sign and the run goes on.
        usleep(1000);
    }
}

std::vector<std::string> ChildEnvironment(const std::string& folder, const Preload& extra)
{
    std::vector<std::string> env;
    std::string asanOptions;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry(*e);
        // Both are set anew below, so the child gets exactly one of each.
        if (entry.rfind("LD_PRELOAD=", 0) == 0 || entry.rfind("OLMSIM_DIR=", 0) == 0)
            continue;
        if (entry.rfind("ASAN_OPTIONS=", 0) == 0) {
            // Drops the 13 characters of "ASAN_OPTIONS=" and keeps the parent's options, ending
            // with a colon before the one added below.
            asanOptions = entry.substr(13) + ":";
            continue;
        }
        env.push_back(entry);
    }
    // The simulated module always comes first, and an extra library follows it after a colon.
    env.push_back(std::string("LD_PRELOAD=") + OLMSIM_PATH + (extra.library.empty() ? "" : ":" + extra.library));
    env.insert(env.end(), extra.environment.begin(), extra.environment.end());
    env.push_back("OLMSIM_DIR=" + folder);
    // The preloaded module comes before the sanitizer runtime in a sanitized build.
    env.push_back("ASAN_OPTIONS=" + asanOptions + "verify_asan_link_order=0");
    return env;
}

// The pointers refer into `strings`, which must stay alive and unchanged until execve; the
// trailing null ends the array.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(&s[0]);
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

std::string MakeTempFolder(const std::string& tag)
{
    const char* base = std::getenv("TMPDIR");
    // Falls back to /tmp when TMPDIR is unset or empty; mkdtemp replaces the six X characters in
    // place.
    std::string pattern =
        std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/olmtest-" + tag + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // On failure nothing is recorded and the caller gets an empty string.
    if (mkdtemp(buffer.data()) == nullptr)
        return std::string();
    Folders().paths.push_back(buffer.data());
    return buffer.data();
}

void PutModule(const sim::SimModule& module, const std::string& folder)
{
    module.Save(folder);
}

std::string ModuleFolder(const std::string& tag, const sim::SimModule& module)
{
    std::string folder = MakeTempFolder(tag);
    PutModule(module, folder);
    return folder;
}

// Reads back the state that a run left in the folder.
sim::SimModule TakeModule(const std::string& folder)
{
    sim::SimModule module;
    module.Load(folder);
    return module;
}

RunResult RunOlmtool(const std::vector<std::string>& args, const std::string& folder, int timeoutSeconds,
                     const Preload& extra, const RunControl& control)
{
    RunResult result;
    int outPipe[2];
    int errPipe[2];
    // If a pipe cannot be made, the result goes back as default-constructed and no process is
    // started.
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
        return result;

    std::vector<std::string> argStrings;
    argStrings.push_back(OLMTOOL_PATH);
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    // Every string and pointer array is built before the fork, so the child does no allocation
    // between fork and execve.
    std::vector<std::string> envStrings = ChildEnvironment(folder, extra);
    std::vector<char*> argv = Pointers(argStrings);
    std::vector<char*> envp = Pointers(envStrings);
    // The filler bytes sit ahead of anything the child writes, which is why they are cut from the
    // front of `out` at the end.
    const size_t filler = control.whileStdoutFull ? FillPipe(outPipe[1]) : 0;

    pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        close(outPipe[0]);
        close(errPipe[0]);
        // The original write ends are closed so that, once the child exits, only its descendants
        // can keep the pipes open.
        close(outPipe[1]);
        close(errPipe[1]);
        for (int descriptor : control.closedDescriptors)
            close(descriptor);
        if (control.fileSizeLimit >= 0) {
            const rlimit limit = {static_cast<rlim_t>(control.fileSizeLimit),
                                  static_cast<rlim_t>(control.fileSizeLimit)};
            // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
            // process.
            setrlimit(RLIMIT_FSIZE, &limit);
            signal(SIGXFSZ, SIG_IGN);  // kept through execve
        }
        execve(argv[0], argv.data(), envp.data());
        // 127 is reached only when execve fails.
        _exit(127);
    }
    // Without closing these, the parent's own write ends would keep its reads from ever seeing end
    // of file.
    close(outPipe[1]);
    close(errPipe[1]);
    if (control.whileStdoutFull) {
        WaitUntilWritingStdout(pid);
        // Until this returns the parent drains nothing, so the child stays blocked in that write
        // while the callback acts.
        control.whileStdoutFull();
    }

    // The deadline is counted only after any full-stdout wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    int status = 0;
    bool exited = false;
    // Until the process is gone and its output read: a run started without its
    // standard descriptors closes no pipe at its end, so the process is watched too.
    while (!exited || open > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            // The process is killed and the loop left; the blocking waitpid below reaps it.
            kill(pid, SIGKILL);
            result.timedOut = true;
            break;
        }
        if (control.killWhen && !result.killed && control.killWhen()) {
            kill(pid, SIGKILL);
            result.killed = true;
        }
        // With both pipes closed, poll has nothing left to wake it, so a 5 ms timeout keeps
        // waitpid and killWhen checked; otherwise it waits up to the deadline.
        const bool watching = open == 0 || (control.killWhen && !result.killed);
        if (poll(fds, 2, watching ? std::min<int>(static_cast<int>(left.count()), 5) : static_cast<int>(left.count())) <
            0)
            break;
        for (int i = 0; i < 2; ++i) {
            // poll ignores negative descriptors, and POLLHUP with no data leads to a read of 0,
            // which closes that pipe.
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            char chunk[4096];
            ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                sinks[i]->append(chunk, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
        // Once reaped, `exited` stays true, so waitpid is never called twice for the same process.
        exited = exited || waitpid(pid, &status, WNOHANG) == pid;
    }
    for (pollfd& fd : fds)
        if (fd.fd >= 0)
            close(fd.fd);
    if (!exited)
        waitpid(pid, &status, 0);
    // The exit code is kept only for a normal exit that this code did not cause; a signal, timeout
    // or kill leaves `status` at its default.
    if (!result.timedOut && !result.killed && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    result.out.erase(0, filler);
    return result;
}

Preload ReadFailsFrom(const std::string& file, long offset, const std::string& log)
{
    return FileFaultAt(FileFault::FailWithEio, file, offset, log);
}

Preload FileFaultAt(FileFault fault, const std::string& file, long offset, const std::string& log,
                    const std::string& source)
{
    // The library's OLMREADFAULT_MODE for each fault, in the order of FileFault.
    static const char* const Modes[] = {"eio",
                                        "eintr",
                                        "rewrite",
                                        "rewrite-keeping-times",
                                        "rename",
                                        "stat-regular",
                                        "rewrite-within-tick",
                                        "rewrite-linked-keeping-times"};
    return {OLMREADFAULT_PATH,
            {"OLMREADFAULT_MODE=" + std::string(Modes[static_cast<int>(fault)]), "OLMREADFAULT_FILE=" + file,
             "OLMREADFAULT_OFFSET=" + std::to_string(offset), "OLMREADFAULT_LOG=" + log,
             "OLMREADFAULT_SOURCE=" + source}};
}

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorted so that tests compare a stable order; the iterator throws if the folder does not
    // exist.
    std::sort(names.begin(), names.end());
    return names;
}

std::string WriteFile(const std::string& folder, const std::string& name, const std::string& content)
{
    std::string path = folder + "/" + name;
    // Binary mode writes `content` byte for byte, with no line-end translation.
    std::ofstream file(path, std::ios::binary);
    file << content;
    return path;
}

std::string HexRecord(uint8_t type, uint16_t address, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> bytes;
    bytes.push_back(static_cast<uint8_t>(data.size()));
    bytes.push_back(static_cast<uint8_t>(address >> 8));
    bytes.push_back(static_cast<uint8_t>(address));
    bytes.push_back(type);
    bytes.insert(bytes.end(), data.begin(), data.end());
    uint8_t sum = 0;
    for (uint8_t b : bytes)
        sum = static_cast<uint8_t>(sum + b);
    // The checksum is the two's complement of the byte sum, so all bytes add to 0 mod 256; for
    // type 1 at address 0 with no data the bytes 00 00 00 01 sum to 1, giving FF and
    // ":00000001FF".
    bytes.push_back(static_cast<uint8_t>(-sum));

    std::string line = ":";
    char digits[3];
    for (uint8_t b : bytes) {
        // Three bytes hold two hex digits and the terminating null.
        std::snprintf(digits, sizeof digits, "%02X", b);
        line += digits;
    }
    return line;
}

// An empty string means every wanted byte matched; bytes a module region holds beyond the wanted
// ones are not checked.
std::string FirstDifference(const sim::SimModule& module, const std::vector<std::vector<uint8_t>>& wanted)
{
    if (module.memory.size() != wanted.size())
        return std::to_string(module.memory.size()) + " regions, meant " + std::to_string(wanted.size());
    for (size_t region = 0; region < wanted.size(); ++region)
        for (size_t k = 0; k < wanted[region].size(); ++k) {
            if (k >= module.memory[region].size())
                return "region " + std::to_string(region) + " ends before byte " + std::to_string(k);
            if (module.memory[region][k] != wanted[region][k]) {
                std::ostringstream where;
                where << "region " << region << " byte " << k << " holds " << int(module.memory[region][k])
                      << ", meant " << int(wanted[region][k]);
                return where.str();
            }
        }
    return std::string();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

Preload RunFaultOf(RunFault fault, const std::string& log)
{
    return {OLMREADFAULT_PATH,
            {std::string("OLMREADFAULT_MODE=") + (fault == RunFault::NoDevNull ? "no-dev-null" : "replace-locked-node"),
             "OLMREADFAULT_LOG=" + log}};
}

}  // namespace testsupport
