/*
 * Runs a throwaway cupsd as root inside a temporary directory and drives it through lpadmin and
 * lpstat. The constructor writes configuration that points every server path into that directory.
 * It starts the daemon in a private mount namespace where the cups-pdf configuration is
 * bind-mounted over the fixed system file, sets CUPS_SERVER to the Unix socket, and polls until
 * the socket accepts. setQueues and completedJobs then run programs through Capture, and
 * completedJobs pairs each completed job id with its spool file, its PDF in out and its title. The
 * destructor terminates the daemon and deletes the directory.
 */
#include "tests/support/PrivateCups.h"

#include "tests/support/TempDir.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The constructor checks that the daemon and driver exist before building anything; the backend
// config is the system file the mount namespace covers.
constexpr const char *kDaemon = "/usr/sbin/cupsd";
constexpr const char *kBackendConfig = "/etc/cups/cups-pdf.conf";
constexpr const char *kPdfDriver = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

using Clock = std::chrono::steady_clock;

// The names the spooler keeps for its completed jobs, by job id.
std::map<int, std::string> CompletedJobTitles() {
    // CUPS_HTTP_DEFAULT means the server named by CUPS_SERVER, so this sees the private spooler
    // only after the constructor has set it; null titles are stored as empty strings.
    cups_job_t *jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_COMPLETED);
    std::map<int, std::string> titles;
    for (int i = 0; i < count; ++i)
        titles[jobs[i].id] = jobs[i].title ? jobs[i].title : "";
    cupsFreeJobs(count, jobs);
    return titles;
}

// Runs argv with stdout collected; status in `status`.
std::string Capture(const std::vector<std::string> &argv, int &status) {
    // The pipe is close-on-exec, so in the child only the dup2'd stdout survives exec; stderr is
    // not captured.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    // In the child, exit status 127 marks a failed execvp, which RunProgram and run then report as
    // a failure.
    if (child == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        std::vector<char *> args;
        for (const std::string &arg : argv)
            args.push_back(const_cast<char *>(arg.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string output;
    char buffer[4096];
    ssize_t got;
    // Reads until end of file, retrying reads interrupted by a signal; end of file comes only once
    // every write end is closed, which is why the parent closed its copy first.
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0)
            output.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeFds[0]);
    ::waitpid(child, &status, 0);
    return output;
}

// Probes the daemon's Unix socket with a connect; the path is cut to fit sun_path, keeping a
// terminating zero.
bool Connectable(const std::string &path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// Makes the file 0644 so the daemon and its filters, which run as lp, can read it.
void Write(const fs::path &path, const std::string &text) {
    WriteFile(path, text);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
}

} // namespace

// Unlike PrivateCups::run, this always checks the exit status and does not append the daemon log.
std::string RunProgram(const std::vector<std::string> &argv) {
    int status = 0;
    std::string output = Capture(argv, status);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(argv[0] + " failed: " + output);
    return output;
}

PrivateCups::PrivateCups() {
    if (::geteuid() != 0)
        throw std::runtime_error("the private print spooler needs root");
    for (const char *needed : {kDaemon, kPdfDriver, "/usr/lib/cups/backend/cups-pdf"})
        if (!fs::exists(needed))
            throw std::runtime_error(std::string(needed) +
                                     " is missing (Debian: cups, printer-driver-cups-pdf)");
    // mkdtemp replaces the trailing Xs in place, so pattern must be a mutable string; the
    // directory starts as 0700 and is widened below.
    std::string pattern = (fs::temp_directory_path() / "tarvel-cups-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    // Filters run as lp and must reach the spool; the temporary directory of jobs is
    // shared like /tmp.
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    // Every directory named in the configuration written below must exist before the daemon
    // starts.
    for (const char *sub : {"conf", "conf/ppd", "spool", "cache", "state", "log", "out", "pdf"})
        fs::create_directory(root_ / sub);
    fs::create_directory(root_ / "spool/tmp");
    // spool/tmp gets 1777 like /tmp: anyone may create files there, but only a file's owner may
    // delete it.
    fs::permissions(root_ / "spool/tmp", fs::perms::all | fs::perms::sticky_bit);
    socket_ = (root_ / "cups.sock").string();
    const std::string r = root_.string();

    // Every path the server uses points into root_, so it touches no system spool, cache or log.
    Write(root_ / "conf/cups-files.conf",
          "ServerRoot " + r + "/conf\nRequestRoot " + r + "/spool\nCacheDir " + r +
              "/cache\nStateDir " + r + "/state\nTempDir " + r + "/spool/tmp\nErrorLog " + r +
              "/log/error_log\nAccessLog " + r + "/log/access_log\nPageLog " + r +
              "/log/page_log\nUser lp\nGroup lp\nSystemGroup root\nSandboxing relaxed\n");
    // Nobody but this test can reach the socket, so nobody needs to log in; job files are
    // kept so that tests can read the document as the spooler received it.
    Write(root_ / "conf/cupsd.conf", "LogLevel info\nListen " + socket_ +
                                         "\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                                         "PreserveJobFiles Yes\nPreserveJobHistory Yes\n"
                                         "MaxJobs 0\n<Location />\n  Order allow,deny\n"
                                         "  Allow all\n</Location>\n<Policy default>\n"
                                         "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                                         "</Policy>\n");
    // PDFs land in out, which completedJobs scans for names ending in job_<id>.pdf.
    Write(root_ / "conf/cups-pdf.conf", "Out " + r + "/out\nAnonDirName " + r + "/out\nSpool " + r +
                                            "/pdf\nLog " + r + "/log\nGrp root\n");

    // Opened before fork so the child can send cupsd's stdout and stderr to log/daemon; the parent
    // closes its copy after forking.
    const int logFd =
        ::open((root_ / "log/daemon").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    daemon_ = ::fork();
    if (daemon_ == 0) {
        ::dup2(logFd, STDOUT_FILENO);
        ::dup2(logFd, STDERR_FILENO);
        // unshare and sh replace themselves, so the process id we hold is cupsd's.
        const std::string script = "mount --bind \"$0\" " + std::string(kBackendConfig) +
                                   " && exec " + kDaemon + " -f -c \"$1\" -s \"$2\"";
        // With sh -c, the arguments after the script become $0, $1 and $2: the cups-pdf copy is
        // bind-mounted and cupsd gets the two server configs, the mount being visible only inside
        // the new namespace.
        const std::string pdfConf = r + "/conf/cups-pdf.conf";
        const std::string cupsdConf = r + "/conf/cupsd.conf";
        const std::string filesConf = r + "/conf/cups-files.conf";
        ::execlp("unshare", "unshare", "--mount", "--propagation", "private", "sh", "-c",
                 script.c_str(), pdfConf.c_str(), cupsdConf.c_str(), filesConf.c_str(),
                 static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(logFd);
    ::setenv("CUPS_SERVER", socket_.c_str(), 1);

    // Polls every 50 ms for up to 20 seconds; a daemon that has already exited, reaped here by
    // waitpid, or the deadline ends the wait with its log in the exception.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!Connectable(socket_)) {
        int status;
        if (::waitpid(daemon_, &status, WNOHANG) == daemon_ || Clock::now() > deadline) {
            const std::string why = "cupsd did not start: " + log();
            daemon_ = -1;
            throw std::runtime_error(why);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

PrivateCups::~PrivateCups() {
    // daemon_ is positive only after a successful start; SIGTERM gets 10 seconds, checked every 20
    // ms, before SIGKILL and a blocking wait.
    if (daemon_ > 0) {
        ::kill(daemon_, SIGTERM);
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        int status;
        while (::waitpid(daemon_, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                ::kill(daemon_, SIGKILL);
                ::waitpid(daemon_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // Removal errors are ignored so the destructor never throws.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

// cupsd's own stdout and stderr first, then its error_log.
std::string PrivateCups::log() const {
    return ReadFile(root_ / "log/daemon") + ReadFile(root_ / "log/error_log");
}

// With check false the output is returned whatever the exit status; the lpstat calls below rely on
// that.
std::string PrivateCups::run(const std::vector<std::string> &argv, bool check) {
    int status = 0;
    std::string output = Capture(argv, status);
    if (check && (!WIFEXITED(status) || WEXITSTATUS(status) != 0))
        throw std::runtime_error(argv[0] + " failed: " + output + "\n" + log());
    return output;
}

void PrivateCups::setQueues(const std::vector<Queue> &queues) {
    completedJobs(); // removing a queue would cancel a job still on its way
    // Only queues recorded in queues_, those made by an earlier call, are deleted here.
    for (const std::string &name : queues_)
        run({"lpadmin", "-x", name});
    queues_.clear();
    for (const Queue &queue : queues) {
        // Each queue prints through the cups-pdf backend with the PDF driver; -E enables it and
        // lets it accept jobs, and the PageSize option sets its default paper.
        run({"lpadmin", "-p", queue.name, "-v", "cups-pdf:/", "-P", kPdfDriver, "-D",
             queue.description, "-o", "PageSize=" + queue.pageSize, "-E"});
        queues_.push_back(queue.name);
    }
}

// One job counted per nonblank line of lpstat output covering every job state.
int PrivateCups::jobCount() {
    int count = 0;
    std::istringstream lines(run({"lpstat", "-W", "all", "-o"}, false));
    for (std::string line; std::getline(lines, line);)
        count += !line.empty();
    return count;
}

std::vector<PrivateCups::Job> PrivateCups::completedJobs() {
    // Waits up to 60 seconds, checking every 100 ms, until lpstat -o lists no unfinished job.
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!run({"lpstat", "-o"}, false).empty()) {
        if (Clock::now() > deadline)
            throw std::runtime_error("print jobs did not finish: " + log());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::vector<Job> jobs;
    const std::map<int, std::string> titles = CompletedJobTitles();
    // Takes the digits after the last hyphen before the first space, since \S+ is greedy:
    // "my-queue-12 root" gives 12.
    const std::regex idPattern(R"(^\S+-(\d+)\s)");
    std::istringstream lines(run({"lpstat", "-W", "completed", "-o"}, false));
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (!std::regex_search(line, match, idPattern))
            continue;
        Job job;
        job.id = std::stoi(match[1]);
        char document[32];
        // The id is zero-padded to five digits: job 7 gives d00007-001.
        std::snprintf(document, sizeof document, "d%05d-001", job.id);
        job.document = root_ / "spool" / document;
        const std::string suffix = "job_" + std::to_string(job.id) + ".pdf";
        // If several files in out end with the suffix, the last one the iterator yields wins.
        for (const auto &entry : fs::directory_iterator(root_ / "out")) {
            const std::string name = entry.path().filename().string();
            if (name.size() >= suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                job.pdf = entry.path();
        }
        if (const auto title = titles.find(job.id); title != titles.end())
            job.title = title->second;
        // A completed job without a PDF aborts the whole call rather than being skipped.
        if (job.pdf.empty())
            throw std::runtime_error("no PDF for job " + std::to_string(job.id) + ": " + log());
        jobs.push_back(job);
    }
    // Sorted by id so callers get jobs in a fixed order whatever order lpstat printed.
    std::sort(jobs.begin(), jobs.end(), [](const Job &a, const Job &b) { return a.id < b.id; });
    return jobs;
}
