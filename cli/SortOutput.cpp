#include "cli/SortOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "cli/FaultPoints.h"
#include "cli/Text.h"

namespace tessik::cli {

namespace {

constexpr std::string_view kCommand = "tessik sort";

// The temporary file a signal must remove (empty: none). A fixed array, so
// that the handler reads it without allocating.
char gTemporary[PATH_MAX + 32];

extern "C" void RemoveTemporaryAndDie(int sig) {
    if (gTemporary[0]) unlink(gTemporary);
    std::signal(sig, SIG_DFL);
    raise(sig);
}

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// While it lives, the signals that end a process remove the temporary file
// first; SIGXFSZ is ignored, so that a file too large fails its write (and
// is reported) instead of killing the process.
class TemporaryGuard {
public:
    TemporaryGuard() {
        struct sigaction sa {};
        sa.sa_handler = RemoveTemporaryAndDie;
        sigemptyset(&sa.sa_mask);
        for (size_t i = 0; i < std::size(kCleanupSignals); ++i)
            sigaction(kCleanupSignals[i], &sa, &fOld[i]);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, &fOldXfsz);
    }
    ~TemporaryGuard() {
        gTemporary[0] = '\0';
        for (size_t i = 0; i < std::size(kCleanupSignals); ++i) sigaction(kCleanupSignals[i], &fOld[i], nullptr);
        sigaction(SIGXFSZ, &fOldXfsz, nullptr);
    }
    TemporaryGuard(const TemporaryGuard&) = delete;
    TemporaryGuard& operator=(const TemporaryGuard&) = delete;

private:
    struct sigaction fOld[std::size(kCleanupSignals)] {};
    struct sigaction fOldXfsz {};
};

// Blocks the signals that end a process while FILE is rewritten from
// memory: between its truncation and its last byte nothing may stop.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : kCleanupSignals) sigaddset(&set, s);
        sigprocmask(SIG_BLOCK, &set, &fOld);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &fOld, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t fOld;
};

// Whether the output names a file that is also read.
bool IsAnInput(const SortOptions& opt, const Io& io, const struct stat& out) {
    const auto same = [&](const struct stat& in) { return in.st_dev == out.st_dev && in.st_ino == out.st_ino; };
    struct stat in {};
    if (opt.files.empty() || std::find(opt.files.begin(), opt.files.end(), "-") != opt.files.end())
        if (fstat(fileno(io.in), &in) == 0 && same(in)) return true;
    for (const std::string& file : opt.files)
        if (file != "-" && stat(file.c_str(), &in) == 0 && same(in)) return true;
    return false;
}

std::string Quoted(std::string_view path) { return "'" + Escaped(path) + "'"; }

// A temporary file for the whole copy: beside FILE, else in the -T
// directories, TMPDIR or /tmp. Returns its descriptor (and its path), or -1.
int MakeTemporary(const SortOptions& opt, std::string& path) {
    std::vector<std::string> dirs;
    char real[PATH_MAX];
    if (realpath(opt.output->c_str(), real)) {
        const std::string target = real;
        dirs.push_back(target.substr(0, target.rfind('/') + 1));
    }
    for (const std::string& d : opt.temporaryDirs) dirs.push_back(d + "/");
    if (const char* t = std::getenv("TMPDIR"); t && *t) dirs.push_back(std::string(t) + "/");
    dirs.emplace_back("/tmp/");
    for (const std::string& dir : dirs) {
        std::string candidate = dir + ".tessik-sort-XXXXXX";
        if (candidate.size() >= PATH_MAX) continue;
        std::memcpy(gTemporary, candidate.c_str(), candidate.size() + 1);
        const int fd = mkstemp(gTemporary);
        if (fd >= 0) {
            path = gTemporary;
            return fd;
        }
        gTemporary[0] = '\0';
    }
    return -1;
}

// Writes the whole output to fd (and closes it); 0, or the errno of the
// first failure. The writer's buffer is made before fd is taken over.
int WriteAllTo(int fd, const std::function<void(OutputWriter&)>& write) {
    OutputWriter writer;
    std::FILE* f = fdopen(fd, "wb");
    if (!f) {
        const int error = errno;
        close(fd);
        return error;
    }
    writer.SetFile(f);
    try {
        write(writer);
    } catch (...) {
        std::fclose(f);
        throw;
    }
    int error = writer.Finish() ? 0 : writer.Error();
    if (std::fclose(f) != 0 && !error) error = errno ? errno : EIO;
    return error;
}

// The temporary copy, removed when it goes unless it is kept.
struct Copy {
    std::string path;
    bool keep = false;
    ~Copy() {
        if (!path.empty() && !keep) unlink(path.c_str());
        gTemporary[0] = '\0';
    }
};

}  // namespace

int WriteSortOutput(const SortOptions& opt, const Io& io, const std::function<void(OutputWriter&)>& write) {
    if (!opt.output) {
        // The buffer is made before anything is written.
        OutputWriter writer(io.out);
        write(writer);
        if (!writer.Finish()) return WriteFailed(io, kCommand, "the output", writer.Error());
        return kSuccess;
    }
    const std::string& path = *opt.output;
    const std::string target = Quoted(path);
    struct stat st {};
    const bool exists = stat(path.c_str(), &st) == 0;
    const bool ontoAnInput = exists && S_ISREG(st.st_mode) && IsAnInput(opt, io, st);

    // Opened as it is, not truncated yet: a failure before the first byte
    // leaves it whole.
    // O_CREAT only for a file that is not there: with fs.protected_regular
    // it would refuse another user's file in a sticky directory.
    int fd = exists ? open(path.c_str(), O_WRONLY | O_CLOEXEC) : -1;
    if (fd < 0 && (!exists || errno == ENOENT)) fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        std::fprintf(io.err, "%.*s: open failed: %s: %s\n", static_cast<int>(kCommand.size()), kCommand.data(),
                     Escaped(path).c_str(), std::strerror(errno));
        std::fflush(io.err);
        return kBadUse;
    }
    try {
        AtFaultPoint(FaultPoint::OutputOpened);
    } catch (...) {
        close(fd);
        throw;
    }

    TemporaryGuard guard;
    Copy copy;
    if (ontoAnInput) {
        int copyFd = -1;
        try {
            copyFd = MakeTemporary(opt, copy.path);
        } catch (...) {
            close(fd);
            throw;
        }
        if (copyFd >= 0) {
            int error = 0;
            try {
                error = WriteAllTo(copyFd, write);
                if (!error) AtFaultPoint(FaultPoint::CopyWritten);
            } catch (...) {
                close(fd);
                throw;
            }
            if (error) {
                close(fd);
                std::fprintf(io.err, "%.*s: cannot write %s: %s; %s is left as it was\n",
                             static_cast<int>(kCommand.size()), kCommand.data(), Quoted(copy.path).c_str(),
                             std::strerror(error), target.c_str());
                std::fflush(io.err);
                return kFailure;
            }
        }
    }

    int error = 0;
    {
        SignalsHeld held;
        // A device or a pipe is not truncated, only written.
        if (ftruncate(fd, 0) != 0 && (!exists || S_ISREG(st.st_mode))) {
            error = errno;
            close(fd);
        } else {
            error = WriteAllTo(fd, write);
        }
        // Kept where it is the only whole output: no signal removes it now.
        copy.keep = error != 0;
        gTemporary[0] = '\0';
    }
    if (!error) return kSuccess;
    if (!copy.path.empty()) {
        std::fprintf(io.err, "%.*s: cannot write %s: %s; the whole output is in %s\n",
                     static_cast<int>(kCommand.size()), kCommand.data(), target.c_str(), std::strerror(error),
                     Quoted(copy.path).c_str());
        std::fflush(io.err);
        return kFailure;
    }
    return WriteFailed(io, kCommand, target, error);
}

}  // namespace tessik::cli
