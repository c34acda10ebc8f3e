// Start-up cost of the agent server: from starting trovella-mcp to the reply
// of initialize, and to the reply of a search_library call on a library of
// 100,000 items, beside starting and stopping /bin/true. Each is the median of
// many runs; the ratios to /bin/true are printed at the end.

#include "BenchLibrary.h"
#include "Database.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Builds one temporary library, then runs three benchmarks that start a child process over a pair
// of pipes. The two server benchmarks share timeReply, which spawns the server, sends a single
// request and stops the clock once a newline comes back. A custom reporter picks out the medians
// as results arrive and prints the ratios after the normal table. The library must be built before
// the benchmarks run, because the server's environment is derived from its directory.
extern char **environ;

namespace {

const std::string serverPath = TROVELLA_BIN_DIR "/trovella-mcp";

struct Library {
    QTemporaryDir dir;
};

// Stays null until buildLibrary runs; serverEnvironment dereferences it without a check.
std::unique_ptr<Library> library;

void buildLibrary()
{
    library = std::make_unique<Library>();
    Database database(library->dir.filePath("trovella.sqlite"));
    BenchLibrary::fill(database);
}

struct Child {
    pid_t pid = -1;
    int input = -1;
    int output = -1;
};

Child spawn(const std::string &path, const std::vector<std::string> &environment)
{
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // The child needs only descriptors 0 and 1. If it kept a copy of in[1], its own stdin would
    // not reach end of file when the parent closes its end.
    for (int fd : {in[0], in[1], out[0], out[1]})
        posix_spawn_file_actions_addclose(&actions, fd);

    // These pointers borrow the strings' storage, so environment must stay unchanged until
    // posix_spawn returns. The list ends with a null pointer.
    std::vector<char *> envp;
    for (const std::string &entry : environment)
        envp.push_back(const_cast<char *>(entry.c_str()));
    envp.push_back(nullptr);
    char *argv[] = {const_cast<char *>(path.c_str()), nullptr};

    Child child;
    if (posix_spawn(&child.pid, path.c_str(), &actions, nullptr, argv, envp.data()) != 0)
        child.pid = -1;
    // The parent drops the child's ends as well: with out[1] still open here, a read would block
    // instead of returning 0 after the child exits.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    child.input = in[1];
    child.output = out[0];
    return child;
}

// Closes the pipes before waiting, so a child reading stdin sees end of file rather than both
// sides waiting on each other.
void finish(Child &child)
{
    ::close(child.input);
    ::close(child.output);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
}

// Sends one request line and reads up to the end of its reply line.
bool exchange(Child &child, const std::string &request)
{
    if (::write(child.input, request.data(), request.size()) != ssize_t(request.size()))
        return false;
    char buffer[65536];
    // A reply may arrive in several pieces, so each chunk is searched for the newline; end of file
    // or a read error before it gives false.
    for (ssize_t n; (n = ::read(child.output, buffer, sizeof buffer)) > 0;) {
        if (std::char_traits<char>::find(buffer, size_t(n), '\n'))
            return true;
    }
    return false;
}

std::vector<std::string> serverEnvironment()
{
    return {"HOME=" + QDir::tempPath().toStdString(), "PATH=/usr/bin:/bin",
            "TROVELLA_HOME=" + library->dir.path().toStdString()};
}

void BM_TrueStartStop(benchmark::State &state)
{
    for (auto _ : state) {
        Child child = spawn("/bin/true", {});
        finish(child);
    }
}

void timeReply(benchmark::State &state, const std::string &request)
{
    const std::vector<std::string> environment = serverEnvironment();
    for (auto _ : state) {
        Child child = spawn(serverPath, environment);
        if (!exchange(child, request))
            state.SkipWithError("no reply from trovella-mcp");
        // Server shutdown is left out of the time, whereas BM_TrueStartStop counts the exit too.
        // The child is still reaped in every iteration.
        state.PauseTiming();
        finish(child);
        state.ResumeTiming();
    }
}

void BM_InitializeReply(benchmark::State &state)
{
    timeReply(state, R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})"
                     "\n");
}

void BM_SearchReply(benchmark::State &state)
{
    timeReply(state, R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"search_library",)"
                     R"("arguments":{"query":"pra sta"}}})"
                     "\n");
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keyed by the bare function name, without the suffixes that options such as repetitions add
    // to the full name, so Finalize can look medians up directly.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // A missing baseline, for instance when filtered out, reads as 0 and no ratios are
        // printed. With medians of 0.5 and 10 ms the ratio is 20.00.
        const double base = medians["BM_TrueStartStop"];
        if (base <= 0)
            return;
        for (const char *name : {"BM_InitializeReply", "BM_SearchReply"})
            if (medians.count(name))
                std::printf("%s / BM_TrueStartStop (medians): %.2f\n", name, medians[name] / base);
    }

private:
    std::map<std::string, double> medians;
};

} // namespace

// Real time is used because work done in the child does not count towards this process's CPU time.
BENCHMARK(BM_TrueStartStop)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(25)->ReportAggregatesOnly(true);
BENCHMARK(BM_InitializeReply)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(25)->ReportAggregatesOnly(true);
BENCHMARK(BM_SearchReply)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(25)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Comes after the argument check, so a mistyped option exits before the library is filled.
    buildLibrary();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
