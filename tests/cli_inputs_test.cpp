// What the tool reads: files that are not regular are told and never opened, symbolic links
// in searched folders are passed by unless followed on request, and loops of links end.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/cli_support.h"

using namespace cli_test;

namespace {

// The lines of a run with the scratch folder's path taken out.
std::vector<std::string> Relative(const std::string& out, const fs::path& scratch) {
    std::vector<std::string> lines;
    for (std::string line : Lines(out)) {
        for (size_t at; (at = line.find(scratch.string())) != std::string::npos;)
            line.replace(at, scratch.string().size(), "@");
        lines.push_back(line);
    }
    return lines;
}

// A listening socket bound to the path; -1 when none could be made.
int ListenAt(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path) return -1;
    memcpy(address.sun_path, path.c_str(), path.size());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

TEST_F(CliTest, WhatIsNotARegularFileGivesOneErrorLineAndIsNeverOpened) {
    // Opening the FIFO for reading would wait for a writer for ever; the run must end.
    const std::string fifo = (scratch / "named.xml").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Write("set/a-good.musicxml", Consistent());
    ASSERT_EQ(mkfifo((scratch / "set/b-pipe.musicxml").c_str(), 0600), 0);
    const int socket = ListenAt((scratch / "set/c-socket.xml").string());
    ASSERT_GE(socket, 0);
    ASSERT_EQ(mkfifo((scratch / "set/d-pipe.txt").c_str(), 0600), 0);  // not a score's name: passed by

    const ToolRun run = Holdsync({fifo, "/dev/null", (scratch / "set").string()});
    close(socket);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(Relative(run.out, scratch),
              (std::vector<std::string>{"@/named.xml: error: not a regular file (a FIFO), not read",
                                        "/dev/null: error: not a regular file (a device), not read",
                                        "@/set/b-pipe.musicxml: error: not a regular file (a FIFO), not read",
                                        "@/set/c-socket.xml: error: not a regular file (a socket), not read",
                                        "no findings in 1 file, 4 files could not be checked"}));
}

TEST_F(CliTest, SymbolicLinksInSearchedFoldersAreFollowedOnlyWhenAsked) {
    const std::string secret = Write("outside/secret.xml", "<secret/>");
    Write("outside/sub/deep.musicxml", Consistent());
    Write("set/a.musicxml", Consistent());
    fs::create_symlink(secret, scratch / "set/passwd.xml");
    fs::create_symlink(scratch / "outside", scratch / "set/linked");
    fs::create_symlink(scratch / "set", scratch / "set/loop");        // back to the searched folder
    fs::create_symlink(scratch / "set", scratch / "outside/sub/up");  // round again through another
    fs::create_symlink("dangling.xml", scratch / "set/z-self.xml");
    const std::string set = (scratch / "set").string();

    const ToolRun plain = Holdsync({set});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(Relative(plain.out, scratch), (std::vector<std::string>{"no findings in 1 file"}));

    const ToolRun followed = Holdsync({"--follow-symlinks", set});
    EXPECT_EQ(
        Relative(followed.out, scratch),
        (std::vector<std::string>{
            "@/set/linked/secret.xml: error: not MusicXML: the document is <secret>, not <score-partwise> "
            "or <score-timewise>",
            "@/set/passwd.xml: error: not MusicXML: the document is <secret>, not <score-partwise> or "
            "<score-timewise>",
            "@/set/z-self.xml: error: cannot open the file: No such file or directory",
            "no findings in 2 files, 3 files could not be checked"}));

    // A link named on the command line is what the user asked for.
    fs::create_symlink(scratch / "set/a.musicxml", scratch / "named.musicxml");
    EXPECT_EQ(Holdsync({(scratch / "named.musicxml").string()}).status, 0);
}
