// DaRivaRir: the mesh-repair program, a wrapper over Debian's admesh.
//   DaRivaRir <input.stl> -o <output.stl>
// Runs admesh's full repair and writes a binary STL; the output is replaced only
// after a successful repair. admesh's stdout and stderr arrive line by line.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The handler reads these, so they are volatile sig_atomic_t; childPid stays 0 until the fork has
// happened.
volatile sig_atomic_t childPid = 0;
volatile sig_atomic_t pendingSignal = 0;

// A signal that comes before the child's pid is stored is kept in pendingSignal and sent to the
// child right after the fork.
void forwardSignal(int sig)
{
    if (childPid > 0)
        kill(childPid, sig);
    else
        pendingSignal = sig;
}

bool readFile(const std::string& path, std::vector<unsigned char>& bytes)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    // A non-regular file and a failed fstat are both reported with EISDIR, so the caller's message
    // names a reason.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        errno = EISDIR;
        return false;
    }
    bytes.clear();
    unsigned char buffer[65536];
    ssize_t n;
    // EINTR is retried; any other read error keeps its errno across close for the caller's
    // strerror.
    while ((n = read(fd, buffer, sizeof buffer)) != 0) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int saved = errno;
            close(fd);
            errno = saved;
            return false;
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    close(fd);
    return true;
}

float floatAt(const unsigned char* p)
{
    float value;
    std::memcpy(&value, p, sizeof value); // STL is little-endian, as is this machine
    return value;
}

// admesh takes a file for binary only when a byte in 80..207 is above 127, and
// refuses binary files with fewer than 4 facets; such files go over as ASCII.
bool needsAsciiCopy(const std::vector<unsigned char>& bytes)
{
    // A file is taken as binary only if its size is exactly 84 + 50 × facets (4 facets: 284
    // bytes); anything else goes to admesh unchanged. The uint64_t keeps that product from
    // overflowing.
    if (bytes.size() < 84)
        return false;
    uint32_t facets;
    std::memcpy(&facets, bytes.data() + 80, 4);
    if (bytes.size() != 84 + 50 * uint64_t(facets))
        return false;
    if (facets < 4)
        return true;
    // Checks bytes 80 to 207, stopping early on a shorter file.
    for (size_t i = 80; i < 208 && i < bytes.size(); ++i)
        if (bytes[i] > 127)
            return false;
    return true;
}

// Each 50-byte record holds a normal and three vertices of 12 bytes each; its last 2 bytes are
// skipped. %.9g gives enough digits to bring a float back exactly.
bool writeAsciiCopy(const std::vector<unsigned char>& bytes, const std::string& path)
{
    FILE* out = std::fopen(path.c_str(), "w");
    if (!out)
        return false;
    uint32_t facets;
    std::memcpy(&facets, bytes.data() + 80, 4);
    std::fprintf(out, "solid repair\n");
    for (uint32_t f = 0; f < facets; ++f) {
        const unsigned char* p = bytes.data() + 84 + 50 * size_t(f);
        std::fprintf(out, "facet normal %.9g %.9g %.9g\nouter loop\n", floatAt(p), floatAt(p + 4), floatAt(p + 8));
        for (int v = 1; v <= 3; ++v)
            std::fprintf(out, "vertex %.9g %.9g %.9g\n", floatAt(p + 12 * v), floatAt(p + 12 * v + 4),
                         floatAt(p + 12 * v + 8));
        std::fprintf(out, "endloop\nendfacet\n");
    }
    std::fprintf(out, "endsolid repair\n");
    return std::fclose(out) == 0;
}

std::string tempBase()
{
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

// Runs on every return from run; the file is unlinked before its folder, since rmdir only removes
// an empty folder.
struct Cleanup {
    std::string tempOutput;
    std::string asciiDir;
    std::string asciiFile;
    ~Cleanup()
    {
        if (!tempOutput.empty())
            unlink(tempOutput.c_str());
        if (!asciiFile.empty())
            unlink(asciiFile.c_str());
        if (!asciiDir.empty())
            rmdir(asciiDir.c_str());
    }
};

int run(const std::string& input, const std::string& output)
{
    std::vector<unsigned char> bytes;
    if (!readFile(input, bytes)) {
        std::fprintf(stderr, "DaRivaRir: cannot read %s: %s\n", input.c_str(), std::strerror(errno));
        return 1;
    }
    Cleanup cleanup;
    std::string source = input;
    if (needsAsciiCopy(bytes)) {
        std::string dir = tempBase() + "/DaRivaRir-XXXXXX";
        if (!mkdtemp(dir.data())) {
            std::fprintf(stderr, "DaRivaRir: cannot create a temporary folder: %s\n", std::strerror(errno));
            return 1;
        }
        cleanup.asciiDir = dir;
        cleanup.asciiFile = dir + "/input.stl";
        if (!writeAsciiCopy(bytes, cleanup.asciiFile)) {
            std::fprintf(stderr, "DaRivaRir: cannot write %s\n", cleanup.asciiFile.c_str());
            return 1;
        }
        source = cleanup.asciiFile;
    }
    // The copy is no longer needed once the source file is chosen.
    bytes.clear();
    bytes.shrink_to_fit();

    // The temporary file sits beside the output, so the rename at the end stays on one file
    // system.
    std::string temp = output + ".XXXXXX";
    const int tempFd = mkstemp(temp.data());
    if (tempFd < 0) {
        std::fprintf(stderr, "DaRivaRir: cannot create a file beside %s: %s\n", output.c_str(), std::strerror(errno));
        return 1;
    }
    close(tempFd);
    cleanup.tempOutput = temp;

    // sa_flags is 0, so there is no SA_RESTART: waitpid can fail with EINTR, and the loop below
    // retries it.
    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &action, nullptr);

    // Flushed before the fork so buffered output is not written by both processes.
    std::fflush(stdout);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        std::fprintf(stderr, "DaRivaRir: fork failed: %s\n", std::strerror(errno));
        return 1;
    }
    if (pid == 0) {
        // admesh must not outlive a wrapper that is killed outright.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the wrapper died before prctl took effect, the child has a new parent and stops
        // itself; 137 is 128 plus the number of SIGKILL.
        if (getppid() != parent)
            _exit(137);
        struct sigaction reset {};
        reset.sa_handler = SIG_DFL;
        sigemptyset(&reset.sa_mask);
        for (int sig : {SIGTERM, SIGINT, SIGHUP})
            sigaction(sig, &reset, nullptr);
        // stderr joins stdout so both of admesh's streams arrive as one, in order.
        dup2(STDOUT_FILENO, STDERR_FILENO);
        const std::string writeOption = "--write-binary-stl=" + temp;
        // stdbuf: admesh's piped stdout would otherwise arrive only at its exit.
        const char* argv[] = {"stdbuf", "-oL", "admesh", writeOption.c_str(), "--", source.c_str(), nullptr};
        execvp(argv[0], const_cast<char* const*>(argv));
        std::fprintf(stderr, "DaRivaRir: cannot run admesh: %s\n", std::strerror(errno));
        _exit(127);
    }
    childPid = pid;
    if (pendingSignal)
        kill(pid, pendingSignal);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            std::fprintf(stderr, "DaRivaRir: waitpid failed: %s\n", std::strerror(errno));
            return 1;
        }
    }
    // Follows the shell's convention: a child ended by SIGTERM (15) gives 143.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    const int code = WEXITSTATUS(status);
    if (code != 0)
        return code;

    struct stat info {};
    // mkstemp made an empty file, so a size of 0 means admesh never wrote to it.
    if (stat(temp.c_str(), &info) != 0 || info.st_size == 0) {
        std::fprintf(stderr, "DaRivaRir: admesh wrote no output\n");
        return 1;
    }
    // umask can only be read by setting it, so it is set back at once; with umask 022 the output
    // gets 0644 instead of mkstemp's 0600.
    const mode_t mask = umask(0);
    umask(mask);
    chmod(temp.c_str(), 0666 & ~mask);
    if (rename(temp.c_str(), output.c_str()) != 0) {
        std::fprintf(stderr, "DaRivaRir: cannot write %s: %s\n", output.c_str(), std::strerror(errno));
        return 1;
    }
    // The temporary name is gone after the rename; clearing it keeps Cleanup from unlinking that
    // path.
    cleanup.tempOutput.clear();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // 2 is returned for bad usage, apart from run's exit codes.
    if (argc != 4 || std::strcmp(argv[2], "-o") != 0) {
        std::fprintf(stderr, "usage: DaRivaRir <input.stl> -o <output.stl>\n");
        return 2;
    }
    return run(argv[1], argv[3]);
}
