// Whole-process comparison: `tesmira enhance --agc IN.wav OUT.wav` with each kernel set the
// processor runs (TESMIRA_ENHANCE_KERNELS), against speex_enhance_tool (the same job with
// speexdsp's preprocessor: read the WAV, denoise + AGC in 160-sample frames, write the WAV), on the
// same 10 minutes of 16 kHz noisy speech. Each run is a child process measured by its rusage (user +
// system CPU, so start-up, reading and writing count); the programs take turns, round after round,
// so that the machine's other work falls on all of them alike. Prints the best and the median of N
// runs each and speexdsp's time over ours, and checks that every kernel set wrote the same file.
//
//   enhance_whole_process [--repeat N] [--tesmira PATH] [--speex PATH] [--before PATH]
//
// N defaults to 5. --before adds the rows of another build of the tool (say, the one before a
// change), measured in the same rounds.

#include "EnhanceSignals.h"
#include "enhance/EnhanceKernels.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace
{

constexpr std::uint32_t kRate = 16000;
constexpr double kSeconds = 600.0;

struct Program
{
    std::string label;
    std::vector<std::string> args;
    std::string kernels; // TESMIRA_ENHANCE_KERNELS for the child; empty: unset
    std::string output;  // the file it writes (compared between kernel sets), empty for none
    std::vector<double> cpu;
    std::vector<double> user;
    std::vector<double> sys;
};

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

void PutLE(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The noisy speech as a 16-bit mono WAV file, written through an exclusively created temporary.
bool WriteInput(const std::string& path)
{
    tesmira::testdata::NoisySpeechSpec spec;
    spec.sampleRate = kRate;
    spec.seconds = kSeconds;
    spec.seed = 31;
    const std::vector<std::int16_t> samples = tesmira::testdata::MakeNoisySpeech(spec);
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string bytes;
    bytes.reserve(44 + dataBytes);
    bytes += "RIFF";
    PutLE(bytes, 36 + dataBytes, 4);
    bytes += "WAVEfmt ";
    PutLE(bytes, 16, 4);
    PutLE(bytes, 1, 2);
    PutLE(bytes, 1, 2);
    PutLE(bytes, kRate, 4);
    PutLE(bytes, kRate * 2, 4);
    PutLE(bytes, 2, 2);
    PutLE(bytes, 16, 2);
    bytes += "data";
    PutLE(bytes, dataBytes, 4);
    for (std::int16_t s : samples)
        PutLE(bytes, static_cast<std::uint16_t>(s), 2);

    const std::string temp = path + ".partial";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put <= 0 && errno != EINTR)
            break;
        if (put > 0)
            done += static_cast<std::size_t>(put);
    }
    const bool ok = done == bytes.size() && ::close(fd) == 0;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0)
    {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

// Runs one program to its end; its CPU time goes into the program's lists. stdout and stderr go to
// `log` (a terminal would turn on the progress line).
bool RunOnce(Program& program, const std::string& log)
{
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
    {
        if (std::strncmp(*e, "TESMIRA_ENHANCE_KERNELS=", 24) != 0)
            environment.emplace_back(*e);
    }
    if (!program.kernels.empty())
        environment.push_back("TESMIRA_ENHANCE_KERNELS=" + program.kernels);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = program.args;
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
    {
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(spawned));
        return false;
    }
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0)
    {
        if (errno != EINTR)
            return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        std::fprintf(stderr, "%s failed (status %d); its output:\n", program.label.c_str(), status);
        std::ifstream in(log);
        std::fprintf(stderr, "%s\n", std::string(std::istreambuf_iterator<char>(in), {}).c_str());
        return false;
    }
    const double user = static_cast<double>(usage.ru_utime.tv_sec) + usage.ru_utime.tv_usec * 1e-6;
    const double sys = static_cast<double>(usage.ru_stime.tv_sec) + usage.ru_stime.tv_usec * 1e-6;
    program.user.push_back(user);
    program.sys.push_back(sys);
    program.cpu.push_back(user + sys);
    return true;
}

bool SameFile(const std::string& a, const std::string& b)
{
    std::ifstream fa(a, std::ios::binary);
    std::ifstream fb(b, std::ios::binary);
    const std::string da(std::istreambuf_iterator<char>(fa), {});
    const std::string db(std::istreambuf_iterator<char>(fb), {});
    return !da.empty() && da == db;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

std::size_t BestIndex(const std::vector<double>& values)
{
    return static_cast<std::size_t>(std::min_element(values.begin(), values.end()) - values.begin());
}

} // namespace

int main(int argc, char** argv)
{
    int repeat = 5;
    std::string tesmira = TESMIRA_TOOL_PATH;
    std::string speex = SPEEX_TOOL_PATH;
    std::string before;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--tesmira") == 0 && i + 1 < argc)
            tesmira = argv[++i];
        else if (std::strcmp(argv[i], "--speex") == 0 && i + 1 < argc)
            speex = argv[++i];
        else if (std::strcmp(argv[i], "--before") == 0 && i + 1 < argc)
            before = argv[++i];
        else
        {
            std::fprintf(stderr, "usage: enhance_whole_process [--repeat N] [--tesmira PATH] [--speex PATH] "
                                 "[--before PATH]\n");
            return 2;
        }
    }

    std::string pattern = (std::filesystem::temp_directory_path() / "tesmira-whole-process-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
    {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = pattern;
    const std::string input = dir + "/in.wav";
    if (!WriteInput(input))
    {
        std::fprintf(stderr, "cannot write %s\n", input.c_str());
        std::filesystem::remove_all(dir);
        return 1;
    }

    std::vector<Program> programs;
    for (const char* kernels : {"avx512", "avx2", "baseline"})
    {
        if (!tesmira::enhance::KernelsSupported(kernels))
            continue;
        const std::string out = dir + "/out-" + kernels + ".wav";
        programs.push_back({std::string("tesmira enhance --agc (") + kernels + ")",
                            {tesmira, "enhance", "--agc", input, out},
                            kernels,
                            out,
                            {},
                            {},
                            {}});
    }
    const std::size_t kernelSets = programs.size();
    if (!before.empty())
    {
        for (std::size_t i = 0; i < kernelSets; ++i)
        {
            Program earlier = programs[i];
            earlier.label = "before: " + earlier.label;
            earlier.args[0] = before;
            earlier.output = dir + "/out-before-" + earlier.kernels + ".wav";
            earlier.args.back() = earlier.output;
            programs.push_back(earlier);
        }
    }
    const std::size_t speexIndex = programs.size();
    programs.push_back(
        {"speexdsp preprocess (denoise + AGC)", {speex, input, dir + "/out-speex.wav"}, "", "", {}, {}, {}});
    programs.push_back({"tesmira --help (start-up alone)", {tesmira, "--help"}, "", "", {}, {}, {}});

    const std::string loadBefore = LoadAverage();
    bool ok = true;
    for (int r = 0; r < repeat && ok; ++r)
    {
        for (Program& program : programs)
        {
            std::error_code ignored;
            if (!program.output.empty())
                std::filesystem::remove(program.output, ignored);
            if (!RunOnce(program, dir + "/log.txt"))
            {
                ok = false;
                break;
            }
        }
    }
    const std::string loadAfter = LoadAverage();
    if (ok)
    {
        // Every kernel set, and the earlier build, must have written the same samples.
        for (std::size_t i = 1; i < speexIndex; ++i)
        {
            if (!SameFile(programs[0].output, programs[i].output))
            {
                std::fprintf(stderr, "%s and %s wrote different files\n", programs[0].label.c_str(),
                             programs[i].label.c_str());
                ok = false;
            }
        }
    }
    std::filesystem::remove_all(dir);
    if (!ok)
        return 1;

    const double speexBest =
        *std::min_element(programs[speexIndex].cpu.begin(), programs[speexIndex].cpu.end());
    std::printf(
        "%.0f s of 16 kHz noisy speech, whole-process CPU (user + sys) of each program, %d round(s)\n",
        kSeconds, repeat);
    std::printf("load average before: %s   after: %s\n", loadBefore.c_str(), loadAfter.c_str());
    std::printf("%-40s %9s %9s %7s %7s %10s\n", "program", "best s", "median s", "user", "sys", "speex/this");
    for (const Program& program : programs)
    {
        const std::size_t best = BestIndex(program.cpu);
        std::printf("%-40s %9.3f %9.3f %7.3f %7.3f", program.label.c_str(), program.cpu[best],
                    Median(program.cpu), program.user[best], program.sys[best]);
        if (program.output.empty())
            std::printf("\n");
        else
            std::printf(" %9.2fx\n", speexBest / program.cpu[best]);
    }
    if (speexIndex > 0)
        std::printf("every kernel set%s wrote the same file\n", before.empty() ? "" : " of both builds");
    return 0;
}
