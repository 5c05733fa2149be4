/*
 * Stages the build with cmake --install into a temporary DESTDIR once per suite, then checks the
 * staged tree. The checks cover file placement, permissions, icon sizes, the desktop and metainfo
 * files, manual pages and the installed programs' answers. run spawns a program through
 * posix_spawnp with a pipe that collects standard error and, optionally, standard output.
 * Installed::SetUpTestSuite creates the stage and records the install outcome, and every test's
 * SetUp fails if either step failed. Validators that may be absent (desktop-file-validate,
 * appstreamcli, man) are looked up on PATH and their tests skipped when missing.
 */
#include <array>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status = -1;    // exit status, -1 when the program could not run or was killed
    std::string output; // standard output (unless dropped) and standard error together
};

enum class Stdout { Keep, Drop };

// Runs a program found on PATH with extra NAME=VALUE environment entries.
Outcome run(std::vector<std::string> args, const std::vector<std::string>& extraEnv = {},
            Stdout stdoutMode = Stdout::Keep) {
    // The extra entries come first in the child's environment, ahead of everything inherited from
    // this process.
    std::vector<std::string> envStrings(extraEnv);
    for (char** e = environ; *e; ++e) {
        envStrings.emplace_back(*e);
    }
    // argv and envp point into the buffers of args and envStrings. args is taken by value so
    // data() is writable, and both vectors outlive the spawn.
    std::vector<char*> argv;
    std::vector<char*> envp;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    for (auto& e : envStrings) {
        envp.push_back(e.data());
    }
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    Outcome outcome;
    int pipeFds[2];
    // If the pipe cannot be made, the outcome keeps status -1 and empty output.
    if (::pipe(pipeFds) != 0) {
        return outcome;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output goes to the pipe or to /dev/null; standard error always goes to the pipe, so
    // warnings reach output either way.
    if (stdoutMode == Stdout::Keep) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    // The child does not need the read end.
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    pid_t pid = -1;
    // posix_spawnp searches PATH for argv[0] unless argv[0] holds a slash.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    char buffer[4096];
    // Reads until end of file, which comes only once every writer has closed. The parent closed
    // its own write end just above; without that, this loop would never end.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        outcome.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    // A failed spawn keeps status -1; the pipe was already drained and held nothing.
    if (spawned != 0) {
        return outcome;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal reports -1.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// Empty PATH entries are skipped, and a program counts only if it is executable.
bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && ::access((fs::path(folder) / program).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

// A missing file gives an empty string.
std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The value of KEY= in the [Desktop Entry] group of a desktop file.
std::string desktopValue(const std::string& text, const std::string& key) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // The rfind at position 0 is a prefix test. The text after the first line starting with
        // "KEY=" is returned, and an empty string if there is none.
        if (line.rfind(key + "=", 0) == 0) {
            return line.substr(key.size() + 1);
        }
    }
    return {};
}

constexpr std::array kIconSizes{16, 24, 32, 48, 64, 128, 256};
constexpr std::array kPrograms{"kesmo", "kesmo-cli", "kesmo-sim", "kesmo-hub"};

// The path has no leading slash, so staged() appends it under the stage; an absolute path would
// replace s_stage in operator/.
std::string iconPath(int size) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    return "usr/share/icons/hicolor/" + folder + "/apps/kesmo.png";
}

// The build installed once into a staging root, as a package build stages it.
class Installed : public ::testing::Test {
protected:
    // mkdtemp replaces the XXXXXX in place. If it fails, s_stage stays empty and SetUp fails every
    // test.
    static void SetUpTestSuite() {
        std::string pattern = (fs::temp_directory_path() / "kesmo-install-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        s_stage = pattern;
        // With prefix /usr and DESTDIR set, files land under s_stage/usr/... instead of the real
        // /usr.
        s_install = run({KESMO_CMAKE_COMMAND, "--install", KESMO_BUILD_DIR, "--prefix", "/usr"},
                        {"DESTDIR=" + s_stage.string()});
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        // The error_code overload keeps teardown from throwing when the stage is missing.
        fs::remove_all(s_stage, ignored);
    }
    void SetUp() override {
        // Failures of the suite setup show up in each test here, with the install's output.
        ASSERT_FALSE(s_stage.empty());
        ASSERT_EQ(s_install.status, 0) << s_install.output;
    }

    static fs::path staged(const std::string& relative) { return s_stage / relative; }

    // Static inline members are shared by every test of the suite, so the install runs once.
    static inline fs::path s_stage;
    static inline Outcome s_install;
};

TEST_F(Installed, EveryFileIsInItsPlace) {
    std::vector<std::string> files{
        "usr/lib/udev/rules.d/60-kesmo-ch9326.rules",      "usr/share/applications/kesmo.desktop",
        "usr/share/metainfo/org.kesmo.Kesmo.metainfo.xml", "usr/share/doc/kesmo/copyright",
        "usr/lib/systemd/system/kesmo-hub.service",        "usr/lib/sysusers.d/kesmo-hub.conf",
    };
    for (const char* program : kPrograms) {
        files.push_back(std::string("usr/bin/") + program);
        files.push_back(std::string("usr/share/man/man1/") + program + ".1.gz");
    }
    for (int size : kIconSizes) {
        files.push_back(iconPath(size));
    }
    for (const std::string& file : files) {
        EXPECT_TRUE(fs::is_regular_file(staged(file))) << file;
        // file_size is called only on existing files, because it throws for a missing path.
        EXPECT_GT(fs::exists(staged(file)) ? fs::file_size(staged(file)) : 0, 0u) << file;
    }
    for (const char* program : kPrograms) {
        const fs::perms perms = fs::status(staged(std::string("usr/bin/") + program)).permissions();
        // The others-execute bit must be set so any user can run the programs.
        EXPECT_NE(perms & fs::perms::others_exec, fs::perms::none) << program;
    }
    EXPECT_NE(readText(staged("usr/lib/udev/rules.d/60-kesmo-ch9326.rules"))
                  .find("ATTRS{idVendor}==\"1a86\", ATTRS{idProduct}==\"e010\""),
              std::string::npos);
}

TEST_F(Installed, IconsAreDrawnAtTheSizeOfTheirFolder) {
    for (int size : kIconSizes) {
        const std::string png = readText(staged(iconPath(size)));
        // At least 24 bytes are needed to reach the end of the height word at offset 20.
        ASSERT_GE(png.size(), 24u) << size;
        EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << size;
        // IHDR: width and height, big-endian, at bytes 16 and 20.
        const auto word = [&png](std::size_t at) {
            std::uint32_t v = 0;
            for (std::size_t i = 0; i < 4; ++i) {
                v = v << 8 | static_cast<unsigned char>(png[at + i]);
            }
            return v;
        };
        EXPECT_EQ(word(16), static_cast<std::uint32_t>(size));
        EXPECT_EQ(word(20), static_cast<std::uint32_t>(size));
    }
}

TEST_F(Installed, DesktopEntryIsValidAndStartsTheInstalledEditor) {
    const fs::path entry = staged("usr/share/applications/kesmo.desktop");
    const std::string text = readText(entry);
    // Exec is used directly as a file name under usr/bin, so it must be a bare program name with
    // no arguments.
    EXPECT_TRUE(fs::is_regular_file(staged("usr/bin/" + desktopValue(text, "Exec"))));
    EXPECT_TRUE(fs::is_regular_file(
        staged("usr/share/icons/hicolor/48x48/apps/" + desktopValue(text, "Icon") + ".png")));
    if (!onPath("desktop-file-validate")) {
        GTEST_SKIP() << "desktop-file-validate is not installed (scripts/deps installs it)";
    }
    const Outcome validated = run({"desktop-file-validate", entry.string()});
    EXPECT_EQ(validated.status, 0) << validated.output;
    // Empty output means the validator printed no warnings either.
    EXPECT_EQ(validated.output, "");
}

TEST_F(Installed, MetainfoIsValidAndLaunchesTheDesktopEntry) {
    const fs::path metainfo = staged("usr/share/metainfo/org.kesmo.Kesmo.metainfo.xml");
    const std::string text = readText(metainfo);
    EXPECT_NE(text.find("<id>org.kesmo.Kesmo</id>"), std::string::npos);
    EXPECT_NE(text.find("<launchable type=\"desktop-id\">kesmo.desktop</launchable>"),
              std::string::npos);
    EXPECT_NE(text.find("<modalias>usb:v1A86pE010d*</modalias>"), std::string::npos);
    if (!onPath("appstreamcli")) {
        GTEST_SKIP() << "appstreamcli is not installed (scripts/deps installs it)";
    }
    const Outcome validated = run({"appstreamcli", "validate", "--no-net", metainfo.string()});
    EXPECT_EQ(validated.status, 0) << validated.output;
}

TEST_F(Installed, ManualPagesFormatWithoutWarnings) {
    if (!onPath("man")) {
        GTEST_SKIP() << "man is not installed (scripts/deps installs it)";
    }
    for (const char* program : kPrograms) {
        const fs::path page = staged(std::string("usr/share/man/man1/") + program + ".1.gz");
        // Standard output is dropped, so only warnings on standard error end up in output; empty
        // output means the page formatted cleanly.
        const Outcome formatted =
            run({"man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", page.string()},
                {"LC_ALL=C.UTF-8", "MANROFFSEQ=", "MANWIDTH=80"}, Stdout::Drop);
        EXPECT_EQ(formatted.status, 0) << program;
        EXPECT_EQ(formatted.output, "") << program;
    }
}

struct HelpTerm {
    std::string word;
    bool heading; // options and commands head a paragraph of the manual page
};

// The words of a tool's --help that its manual page must name too: options, commands (the
// first word of an indented line under "Commands:") and simulator faults (after "is one of").
std::vector<HelpTerm> helpTerms(const std::string& help) {
    std::vector<HelpTerm> terms;
    std::istringstream lines(help);
    bool inCommands = false;
    bool inFaults = false;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            // Any word starting with "--" is cut at the first ',' or '=', so "--jobs=N," gives
            // "--jobs".
            if (word.rfind("--", 0) == 0 && word.size() > 2) {
                terms.push_back({word.substr(0, word.find_first_of(",=")), true});
            }
        }
        // Only lines indented by exactly two spaces count as commands. If the line has no further
        // space, find returns npos and substr takes the rest of the line.
        if (inCommands && line.rfind("  ", 0) == 0 && line[2] != ' ') {
            terms.push_back({line.substr(2, line.find(' ', 2) - 2), true});
        }
        // The check above runs before this update, so the "Commands:" line itself is never taken.
        // The section lasts until the next empty line.
        inCommands = line == "Commands:" || (inCommands && !line.empty());
        const std::size_t oneOf = line.find("is one of");
        if (oneOf != std::string::npos || inFaults) {
            // Nine characters skip "is one of". A list goes on across lines until a line holds
            // ';'.
            std::string list = line.substr(oneOf == std::string::npos ? 0 : oneOf + 9);
            inFaults = list.find(';') == std::string::npos;
            list = list.substr(0, list.find(';'));
            std::istringstream names(list);
            for (std::string name; std::getline(names, name, ',');) {
                name.erase(0, name.find_first_not_of(' '));
                // Each comma item loses its leading spaces and is cut at ':', '[' or a space, so "
                // hangUp[:n]" gives "hangUp".
                name = name.substr(0, name.find_first_of(":[ "));
                if (!name.empty()) {
                    terms.push_back({name, false});
                }
            }
        }
    }
    return terms;
}

TEST_F(Installed, ManualPagesNameEveryOptionCommandAndFaultOfTheHelp) {
    if (!onPath("man")) {
        GTEST_SKIP() << "man is not installed (scripts/deps installs it)";
    }
    // The editor has fewer options than the tools.
    const std::pair<const char*, std::size_t> programs[] = {
        {"kesmo-cli", 5}, {"kesmo-sim", 5}, {"kesmo", 4}, {"kesmo-hub", 6}};
    // A lower bound on the term count keeps a help text that yields no terms from passing
    // unnoticed.
    for (const auto& [program, fewest] : programs) {
        const Outcome help = run({staged(std::string("usr/bin/") + program).string(), "--help"});
        const fs::path page = staged(std::string("usr/share/man/man1/") + program + ".1.gz");
        // A very wide MANWIDTH and the cat pager keep lines unwrapped, so a heading and its term
        // stay on one line for the regex.
        const Outcome manual = run({"man", "-E", "ascii", "-l", "-P", "cat", page.string()},
                                   {"LC_ALL=C.UTF-8", "MANWIDTH=1000", "MAN_KEEP_FORMATTING="});
        ASSERT_EQ(manual.status, 0) << program;
        const std::vector<HelpTerm> terms = helpTerms(help.output);
        EXPECT_GE(terms.size(), fewest) << program << ": " << help.output;
        for (const HelpTerm& term : terms) {
            // A paragraph heading is indented by seven columns, the term followed by a space,
            // a comma or the line's end.
            const std::regex pattern(term.heading ? "(^|\\n)       " + term.word + "([ ,]|\\n)"
                                                  : "\\b" + term.word + "\\b");
            EXPECT_TRUE(std::regex_search(manual.output, pattern)) << program << ": " << term.word;
        }
    }
}

TEST_F(Installed, InstalledToolsAnswerHelpFromTheStagingRoot) {
    for (const char* program : {"kesmo-cli", "kesmo-sim", "kesmo", "kesmo-hub"}) {
        const Outcome help = run({staged(std::string("usr/bin/") + program).string(), "--help"});
        EXPECT_EQ(help.status, 0) << program << ": " << help.output;
        // rfind at position 0 checks that output starts with "Usage: " followed by the program
        // name.
        EXPECT_EQ(help.output.rfind(std::string("Usage: ") + program, 0), 0u)
            << program << ": " << help.output;
    }
}

// The editor answers on the terminal without opening a window, so these work without a display.
TEST_F(Installed, TheEditorAnswersVersionAndRefusesAWrongArgument) {
    const std::string kesmo = staged("usr/bin/kesmo").string();
    const Outcome version = run({kesmo, "--version"}, {"QT_QPA_PLATFORM=none"});
    EXPECT_EQ(version.status, 0);
    // KESMO_VERSION is joined to the literals at compile time, so output must be exactly "kesmo
    // <version>" and a newline.
    EXPECT_EQ(version.output, "kesmo " KESMO_VERSION "\n");
    const Outcome wrong = run({kesmo, "--language", "fr"}, {"QT_QPA_PLATFORM=none"});
    // A wrong --language value must give status 2 and name the accepted values.
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.output.find("--language takes zh or en"), std::string::npos) << wrong.output;
}

} // namespace
