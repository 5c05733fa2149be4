/*
 * Runs a program with arguments, captures its standard output and error, and ends it when a time
 * limit passes. The command line is quoted so the child's C runtime splits it back into the same
 * arguments. The child starts suspended inside a job that kills its processes when the job's last
 * handle closes. Two threads drain the pipes while the parent waits, and the exit code is read
 * once the process has ended.
 */
#include "platform/Process.h"

#include "platform/win32/WideText.h"

#include <mutex>
#include <thread>
#include <windows.h>

namespace kesmo {

namespace {

// One argument as the C runtime of the child splits the command line again.
void appendQuoted(std::wstring& line, const std::wstring& arg) {
    // A non-empty argument with no blanks or quotes goes in as it is; an empty one must be quoted
    // to survive as an argument.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// Treats both null and INVALID_HANDLE_VALUE as empty; close may be called early and again from the
// destructor.
struct Handle {
    HANDLE h = nullptr;
    Handle() = default;
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    void close() {
        if (h != nullptr && h != INVALID_HANDLE_VALUE)
            ::CloseHandle(h);
        h = nullptr;
    }
};

// Reads until the pipe ends, which happens only after every write end has closed.
void drain(HANDLE pipe, std::string& sink) {
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0)
        sink.append(buffer, n);
}

// The write ends are inheritable only while one child starts, so that children started at once
// from other threads hold no pipe of another's and every pipe ends with its own child.
std::mutex g_starting;

} // namespace

ChildRun runChild(const std::string& program, const std::vector<std::string>& args,
                  std::chrono::milliseconds limit) {
    ChildRun result;
    std::wstring line;
    appendQuoted(line, win32::wide(program));
    for (const std::string& a : args) {
        line += L' ';
        appendQuoted(line, win32::wide(a));
    }
    // Children die with this process: the job ends them when its last handle closes.
    Handle job;
    job.h = ::CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    // If the job cannot be set up, the child is never started and the reason goes to err.
    if (job.h == nullptr || !::SetInformationJobObject(job.h, JobObjectExtendedLimitInformation,
                                                       &limits, sizeof limits)) {
        result.err = "no job object";
        return result;
    }
    Handle outRead, outWrite, errRead, errWrite;
    PROCESS_INFORMATION child{};
    {
        std::lock_guard starting(g_starting);
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        if (!::CreatePipe(&outRead.h, &outWrite.h, &inherit, 0) ||
            !::CreatePipe(&errRead.h, &errWrite.h, &inherit, 0)) {
            result.err = "no pipe";
            return result;
        }
        ::SetHandleInformation(outRead.h, HANDLE_FLAG_INHERIT, 0);
        ::SetHandleInformation(errRead.h, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW start{};
        start.cb = sizeof start;
        start.dwFlags = STARTF_USESTDHANDLES;
        // The child gets no standard input.
        start.hStdInput = nullptr;
        start.hStdOutput = outWrite.h;
        start.hStdError = errWrite.h;
        const BOOL started =
            ::CreateProcessW(win32::wide(program).c_str(), line.data(), nullptr, nullptr, TRUE,
                             CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &start, &child);
        // The parent's copies of the write ends close at once, so the pipes end when the child's
        // copies close.
        outWrite.close();
        errWrite.close();
        if (!started) {
            result.err = "cannot start " + program;
            return result;
        }
    }
    Handle process, thread;
    process.h = child.hProcess;
    thread.h = child.hThread;
    ::AssignProcessToJobObject(job.h, process.h);
    ::ResumeThread(thread.h);

    // Both pipes drain at the same time, so a child that fills one pipe is not blocked while the
    // parent waits on it; stderr text is appended after any earlier err.
    std::thread errReader([&] { drain(errRead.h, result.err); });
    std::thread outReader([&] { drain(outRead.h, result.out); });
    // A negative limit becomes 0, and the cap below INFINITE keeps a huge limit from turning into
    // an endless wait.
    const auto ms = std::max<long long>(limit.count(), 0);
    if (::WaitForSingleObject(process.h, static_cast<DWORD>(std::min<long long>(
                                             ms, INFINITE - 1))) != WAIT_OBJECT_0) {
        result.timedOut = true;
        // As a child killed by SIGKILL reports itself on Linux.
        ::TerminateJobObject(job.h, 128 + 9);
        ::WaitForSingleObject(process.h, INFINITE);
    }
    // The readers are joined only after the process has ended, when its pipe ends are closed.
    outReader.join();
    errReader.join();
    DWORD status = 0;
    ::GetExitCodeProcess(process.h, &status);
    result.status = static_cast<int>(status);
    return result;
}

// Gives an empty path on failure. When the name fills the buffer it may be cut short, so the
// buffer doubles and the call is retried: 260, then 520, and so on.
std::filesystem::path ownProgram() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

} // namespace kesmo
