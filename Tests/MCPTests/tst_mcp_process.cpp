/*
 * Runs the built trovella-mcp program as a child process and checks how it treats its standard
 * streams. initTestCase fills a temporary library with a text item and an image that cannot be
 * decoded. The tests then send JSON-RPC requests, one per line, and expect the server to end
 * normally once its input ends. conversation() uses QProcess; the other two fork by hand, because
 * they need control over each pipe end.
 */
#include "Database.h"
#include "Hashing.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using json = nlohmann::json;

namespace {

// TROVELLA_BIN_DIR has to be a string literal set by the build, as it is joined to the file name
// at compile time.
const QString server = QStringLiteral(TROVELLA_BIN_DIR "/trovella-mcp");

// dump() without an indent escapes line feeds inside strings, so the one added here is the only
// one and ends the message.
QByteArray line(const json &message)
{
    return QByteArray::fromStdString(message.dump()) + '\n';
}

json toolCall(int id, const char *tool, const json &arguments)
{
    return {{"jsonrpc", "2.0"}, {"id", id}, {"method", "tools/call"}, {"params", {{"name", tool}, {"arguments", arguments}}}};
}

// The hash is made from the text passed in and not from the item's content, so each item only
// needs a text of its own.
Item storedItem(const char *id, ItemKind kind, double createdAt, const char *title, const QString &hashed)
{
    Item item;
    item.id = id;
    item.kind = kind;
    item.createdAt = createdAt;
    item.title = title;
    item.hash = Hashing::sha256(hashed);
    return item;
}

} // namespace

class TestProcess : public QObject {
    Q_OBJECT

    QTemporaryDir home;

    // What clients pass on, plus a switch that makes Qt talk about every plugin it loads.
    QProcessEnvironment environment() const
    {
        // Starts empty instead of from the tester's environment, so no personal setting reaches
        // the server.
        QProcessEnvironment env;
        env.insert("HOME", home.path());
        env.insert("PATH", "/usr/bin:/bin");
        env.insert("TROVELLA_HOME", home.filePath("library"));
        env.insert("QT_DEBUG_PLUGINS", "1");
        return env;
    }

    // Starts the server on the given descriptors the way a client does:
    // SIGPIPE at its default, which ends the process.
    pid_t startServer(int input, int output, int error)
    {
        // Both strings are built before the fork, which leaves the child with little more than
        // system calls to make.
        const QByteArray path = QFile::encodeName(server);
        const QByteArray home = "TROVELLA_HOME=" + QFile::encodeName(this->home.filePath("library"));
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(input, 0);
            ::dup2(output, 1);
            ::dup2(error, 2);
            // Drops the inherited copies of the pipes. If the server kept the write end of its own
            // input, it would never see that input end.
            for (int fd = 3; fd < 1024; ++fd)
                ::close(fd);
            struct sigaction fallback {};
            // An ignored signal and the signal mask both survive execve, so each is reset here.
            fallback.sa_handler = SIG_DFL;
            ::sigaction(SIGPIPE, &fallback, nullptr);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            char *const argv[] = {const_cast<char *>(path.constData()), nullptr};
            char *const envp[] = {const_cast<char *>(home.constData()), const_cast<char *>("QT_DEBUG_PLUGINS=1"), nullptr};
            ::execve(path.constData(), argv, envp);
            ::_exit(127);
        }
        // Reached by the parent alone, with -1 if the fork failed. A child that could not start
        // the program exits with 127, which the tests' exit code checks catch.
        return pid;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        QVERIFY(QFileInfo(server).isExecutable());
        // Also creates the library folder above it, where the database goes.
        QVERIFY(QDir().mkpath(home.filePath("library/assets")));

        Database database(home.filePath("library/trovella.sqlite"));
        Item text = storedItem("ktext00001", ItemKind::text, 1750237500, "Hello", "text:hello world");
        text.text = "hello world";
        text.ocrDone = true;
        QVERIFY(database.insert(text));

        // A PNG signature over garbage, larger than get_item's budget: the
        // server tries to decode it and fails, which Qt likes to report.
        Item broken = storedItem("kbroken001", ItemKind::image, 1750237400, "Broken", "broken");
        broken.assetName = "kbroken001.png";
        QVERIFY(database.insert(broken));
        QFile asset(home.filePath("library/assets/kbroken001.png"));
        QVERIFY(asset.open(QIODevice::WriteOnly));
        asset.write(QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(1300000, 'g'));
    }

    void conversation()
    {
        QByteArray input;
        input += line({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"},
                       {"params", {{"protocolVersion", "2025-03-26"}, {"capabilities", json::object()}}}});
        input += line({{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}});
        // A blank line, which must get no reply.
        input += "\r\n";
        input += line({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "tools/list"}});
        input += line(toolCall(3, "get_item", {{"id", "kbroken001"}}));
        input += line(toolCall(4, "list_recent", json::object()));
        input += "not json\r\n";
        input += R"([{"jsonrpc":"2.0","id":5,"method":"ping"},{"jsonrpc":"2.0","id":6,"method":"ping"}])" "\n";
        input += R"({"jsonrpc":"2.0","id":"last","method":"ping"})"; // no line feed

        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(server, QStringList());
        QVERIFY(process.waitForStarted());
        process.write(input);
        // Ends the server's input. Without it the server would go on waiting and the 30 seconds
        // below would run out.
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(process.readAllStandardError(), QByteArray());

        const QByteArray output = process.readAllStandardOutput();
        QVERIFY(output.endsWith('\n'));
        // The final line feed is dropped first, or split() would add an empty entry at the end.
        const QList<QByteArray> lines = output.chopped(1).split('\n');
        // Ids 1 to 4, the parse error, the batch as one line and "last" make seven; the
        // notification and the blank line add nothing.
        QCOMPARE(lines.size(), 7);
        std::vector<json> replies;
        for (const QByteArray &reply : lines)
            replies.push_back(json::parse(reply.toStdString()));

        QCOMPARE(replies[0].at("id"), 1);
        QCOMPARE(replies[0].at("result").at("protocolVersion"), "2025-03-26");
        QCOMPARE(replies[1].at("result").at("tools").size(), size_t(4));
        QCOMPARE(replies[2].at("id"), 3);
        QCOMPARE(replies[2].at("result").at("isError"), false);
        QCOMPARE(replies[2].at("result").at("content").size(), size_t(1)); // no picture from a broken file
        // The tool's answer is JSON carried as text inside the reply, so it is parsed a second
        // time.
        const json listed = json::parse(replies[3].at("result").at("content").at(0).at("text").get<std::string>());
        QCOMPARE(listed.at("count"), 2);
        // The JSON-RPC code for a parse error; the requests after the bad line are still answered.
        QCOMPARE(replies[4].at("error").at("code"), -32700);
        QVERIFY(replies[5].is_array());
        QCOMPARE(replies[5].size(), size_t(2));
        QCOMPARE(replies[6].at("id"), "last");
    }

    void closedOutput()
    {
        // A client that stops reading must neither kill the server with
        // SIGPIPE nor make it write to standard error.
        int in[2], out[2], err[2];
        QCOMPARE(::pipe(in), 0);
        QCOMPARE(::pipe(out), 0);
        QCOMPARE(::pipe(err), 0);
        const pid_t pid = startServer(in[0], out[1], err[1]);
        // The parent then closes its copies of the server's ends. While it held err[1], the read
        // loop below would never reach the end.
        QVERIFY(pid >= 0);
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        ::close(out[0]); // nobody reads the replies

        // The server may be gone before all pings are written. Ignoring SIGPIPE turns that into a
        // failed write, which ends the loop, instead of killing the test.
        const auto previous = std::signal(SIGPIPE, SIG_IGN);
        const QByteArray ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})" "\n";
        for (int i = 0; i < 200; ++i) {
            if (::write(in[1], ping.constData(), size_t(ping.size())) < 0)
                break;
        }
        ::close(in[1]);

        QByteArray errors;
        char buffer[4096];
        // Reads until the server has closed its standard error, and only then waits for it, so a
        // server with much to report cannot block on a full pipe.
        for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;)
            errors.append(buffer, n);
        ::close(err[0]);
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        std::signal(SIGPIPE, previous);

        QVERIFY2(WIFEXITED(status), "the server was killed by a signal");
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(errors, QByteArray());
    }

    void nonBlockingPipes()
    {
        // Some clients hand over pipes in non-blocking mode: the server must
        // wait for input and for room to write, not take "try again" for the end.
        int in[2], out[2];
        QCOMPARE(::pipe2(in, O_NONBLOCK), 0);
        QCOMPARE(::pipe2(out, O_NONBLOCK), 0);
        const int null = ::open("/dev/null", O_WRONLY);
        QVERIFY(null >= 0);
        const pid_t pid = startServer(in[0], out[1], null);
        // The fcntl calls below return the parent's two ends to blocking mode. Each end of a pipe
        // has its own flags, so the server's ends stay non-blocking.
        QVERIFY(pid >= 0);
        ::close(in[0]);
        ::close(out[1]);
        ::close(null);
        ::fcntl(in[1], F_SETFL, 0);
        ::fcntl(out[0], F_SETFL, 0);

        // Nothing to read at first; then more replies than the pipe holds
        // before anyone reads them.
        const auto previous = std::signal(SIGPIPE, SIG_IGN);
        // Time for the server to start and find its input empty but still open.
        QTest::qSleep(200);
        const QByteArray request = R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})" "\n";
        const int count = 100;
        QByteArray input;
        for (int i = 0; i < count; ++i)
            input += request;
        // 100 requests of 47 bytes make 4700, which a pipe normally takes in one write even if the
        // server reads nothing yet.
        const ssize_t written = ::write(in[1], input.constData(), size_t(input.size()));
        ::close(in[1]);
        std::signal(SIGPIPE, previous);
        QCOMPARE(written, ssize_t(input.size()));
        // Lets replies pile up unread, so the server has to wait for room.
        QTest::qSleep(200);

        QByteArray output;
        char buffer[65536];
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
            output.append(buffer, n);
        ::close(out[0]);
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        // One line feed per reply: a reply lost while the pipe was full would lower the count.
        QCOMPARE(output.count('\n'), count);
    }
};

// Needs no display: this variant creates a QCoreApplication only.
QTEST_GUILESS_MAIN(TestProcess)
#include "tst_mcp_process.moc"
