// Runs the built trovella-share as a separate process. Each case copies the
// program into a fresh folder next to a fake trovella that records what it
// was started with, so the real app is never started.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Written as fixture content and compared byte for byte with the hand-off file. The first eight
// bytes alone also serve as the signature of the large files in sizes and
// outOfMemoryEndsWithAStatus.
const QByteArray pngBytes = QByteArray::fromHex(
    "89504e470d0a1a0a0000000d4948445200000001000000010806000000"
    "1f15c4890000000d49444154789c6360000002000001e221bc330000000049454e44ae426082");
const QByteArray jpegBytes = QByteArray::fromHex("ffd8ffe000104a46494600010100000100010000ffd9");
const QByteArray gifBytes = QByteArrayLiteral("GIF89a\x01\x00\x01\x00\x00\x00\x00;");
const QByteArray pdfBytes = QByteArrayLiteral("%PDF-1.4\n1 0 obj\n<<>>\nendobj\n%%EOF\n");

// Anchored at both ends and limited to capital hex digits, so a temporary ending in .part or a
// lower-case name does not match. Group 1 is the extension, which verifyShared compares.
const QRegularExpression handOffName(QStringLiteral(
    "^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.(trovellaimage|trovellatext)$"));

// What installApp puts at bin/trovella, the place where the copied program looks for the app.
enum class FakeApp { Recorder, Missing, NotExecutable, Folder, CannotExec, Refuses, TakesFile };

const char recorderScript[] =
    "#!/bin/sh\n"
    "log=\"$(dirname \"$0\")/../app-log\"\n"
    "printf '%s\\n' \"$@\" > \"$log.part\" && mv \"$log.part\" \"$log\"\n";

// Replaces an existing file. A plain string literal passed as bytes ends at its first NUL; content
// with NULs needs a QByteArray with an explicit length.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty, so a comparison with expected content fails without
// a separate check.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets a path's modification time that many seconds into the past; a link
// itself, not its target.
bool setAge(const QString &path, qint64 seconds)
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    // Keeps the nanoseconds, so the age is a whole number of seconds at the moment of the call.
    const timespec then{now.tv_sec - seconds, now.tv_nsec};
    // utimensat takes the access time first and the modification time second; both get the same
    // value.
    const timespec times[2] = {then, then};
    return utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

mode_t modeOf(const QString &path)
{
    // lstat describes a link itself, not its target. The mask drops the file type bits: a folder
    // with mode 040700 gives 0700. A missing path gives 0, which equals none of the modes the
    // tests expect.
    struct stat st {};
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// One private copy of the program with its own runtime, cache and home.
class Sandbox {
public:
    // Tests may change env between construction and run. A constructor cannot use QVERIFY, so the
    // result of the copy is kept in copied for the test to check. The cache folder is named in the
    // environment but not created; the program has to make it when it falls back to it.
    explicit Sandbox(FakeApp app = FakeApp::Recorder)
        : m_app(app)
    {
        QDir(root.path()).mkpath(QStringLiteral("bin"));
        QDir(root.path()).mkpath(QStringLiteral("home"));
        QDir(root.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        program = path(QStringLiteral("bin/trovella-share"));
        // Needs the bin folder made above, as QFile::copy does not create folders. The build
        // folder is a string literal from the build, joined to the file name at compile time.
        copied = QFile::copy(QStringLiteral(TROVELLA_BIN_DIR "/trovella-share"), program);
        installApp(app);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
        env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
    }

    QString path(const QString &relative) const { return root.path() + QLatin1Char('/') + relative; }
    QString runtime() const { return path(QStringLiteral("runtime")); }
    QString shares() const { return runtime() + QStringLiteral("/TrovellaShares"); }
    QString appLog() const { return path(QStringLiteral("app-log")); }

    // Looks in the shares folder unless told otherwise. Hidden files are included so that a
    // left-over temporary, whose name starts with a dot, counts as well. Subfolders are left out,
    // and a folder that does not exist gives an empty list.
    QStringList handOffFiles(const QString &folder = {}) const
    {
        return QDir(folder.isEmpty() ? shares() : folder)
            .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    // Runs the program; false when it did not end within 30 seconds.
    bool run(const QStringList &args, const QByteArray &input = {}, const QString &inputFile = {})
    {
        // Standard input comes from inputFile if one is named, otherwise from the bytes in input.
        // The outcome is left in status, errors and appStarted for the verify functions.
        QProcess process;
        process.setProcessEnvironment(env);
        // Must be set before the start. The child then reads the file directly, which lets a test
        // offer /dev/zero or a file of 60,000,000 bytes without passing the data through this
        // process.
        if (!inputFile.isEmpty())
            process.setStandardInputFile(inputFile);
        process.start(program, args);
        if (!process.waitForStarted())
            return false;
        if (inputFile.isEmpty()) {
            process.write(input);
            // Gives the program its end of input. Without it, a program reading "-" would wait for
            // more until the timeout.
            process.closeWriteChannel();
        }
        if (!process.waitForFinished(30000)) {
            // Ends the process and waits for it, so that it does not outlive the QProcess object
            // or the sandbox folder.
            process.kill();
            process.waitForFinished();
            return false;
        }
        // A crash or a signal becomes -1, which no test expects, so it can't pass for an ordinary
        // failure status.
        status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        errors = process.readAllStandardError();
        // The app runs on after the program ends: let it finish its log
        // before the folder is removed.
        if (status == 0 && m_app == FakeApp::Recorder)
            appStarted = QTest::qWaitFor([this] { return QFile::exists(appLog()); }, 5000);
        return true;
    }

    // Declared first: the other paths are built from it, and it is destroyed after the public
    // members below. Its destructor removes the whole sandbox.
    QTemporaryDir root;
    QString program;
    bool copied = false;
    // Starts from the real environment, so the fake scripts still find tools such as dirname, mv
    // and sleep through PATH.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    int status = -1;
    QByteArray errors;
    // Becomes true only with the Recorder app, after a run with status 0 and once the log appeared
    // within five seconds. The other fakes write no log.
    bool appStarted = false;

private:
    FakeApp m_app;

    void installApp(FakeApp app)
    {
        const QString target = path(QStringLiteral("bin/trovella"));
        const auto executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        switch (app) {
        case FakeApp::Recorder:
            writeFile(target, recorderScript);
            QFile::setPermissions(target, executable);
            break;
        case FakeApp::Missing:
            break;
        case FakeApp::NotExecutable:
            writeFile(target, recorderScript);
            // The same script as the Recorder, so the missing execute permission is the sole
            // difference.
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
            break;
        case FakeApp::Folder:
            QDir().mkpath(target);
            // Folders normally carry execute bits too, so a check of permissions alone would take
            // this one for a program.
            break;
        case FakeApp::Refuses:
            // A launch that found a running app that would not answer.
            writeFile(target, "#!/bin/sh\nexit 1\n");
            QFile::setPermissions(target, executable);
            break;
        case FakeApp::TakesFile:
            // A launch that became the app: it stores the file, removes it
            // and runs on.
            writeFile(target, "#!/bin/sh\nrm -f \"$1\"\nexec sleep 3\n");
            // With exec, sleep replaces the shell under the same process id, so the started
            // process itself lives on for three seconds after removing the file.
            QFile::setPermissions(target, executable);
            break;
        case FakeApp::CannotExec:
            // Executable, but neither a program nor a script the kernel can start.
            writeFile(target, QByteArrayLiteral("\x01\x02 not a program\n"));
            // The execute bit gets this file past the checks that give status 11; the start itself
            // then fails, which is status 12.
            QFile::setPermissions(target, executable);
            break;
        }
    }
};

} // namespace

class ShareTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void attachments_data();
    void attachments();
    void neverBlocks_data();
    void neverBlocks();
    void sizes_data();
    void sizes();
    void pruning_data();
    void pruning();
    void launching_data();
    void launching();
    void folder_data();
    void folder();
    void outOfMemoryEndsWithAStatus();

private:
    // A failed check inside these helpers returns from the helper alone; the calling test function
    // carries on with its next statement.
    void verifyFailure(const Sandbox &box, int expected);
    void verifyShared(const Sandbox &box, const QString &extension, const QByteArray &content);
};

void ShareTest::initTestCase()
{
    // When initTestCase fails, Qt Test runs no test function, so an unbuilt program gives one
    // clear message rather than a failure in every row.
    QVERIFY2(QFile::exists(QStringLiteral(TROVELLA_BIN_DIR "/trovella-share")), "trovella-share is not built");
}

// A failure: its status, one line on standard error, nothing written and
// the app not started.
void ShareTest::verifyFailure(const Sandbox &box, int expected)
{
    QCOMPARE(box.status, expected);
    QVERIFY2(box.errors.startsWith("trovella-share: "), box.errors.constData());
    // One line end in total, and the next check puts it last: together they mean exactly one line.
    QCOMPARE(box.errors.count('\n'), 1);
    QVERIFY(box.errors.endsWith('\n'));
    // The list includes hidden files, so a temporary left behind fails this too. It also passes
    // when the folder was never created.
    QCOMPARE(box.handOffFiles(), QStringList());
    QVERIFY(!QFile::exists(box.appLog()));
}

// A success: one hand-off file with exactly these bytes, handed to the app
// by its full path, and still there afterwards.
void ShareTest::verifyShared(const Sandbox &box, const QString &extension, const QByteArray &content)
{
    QCOMPARE(box.status, 0);
    QCOMPARE(box.errors, QByteArray());
    const QStringList files = box.handOffFiles();
    QCOMPARE(files.size(), 1);
    // Must match as a whole name; group 1 then tells whether the program took the content for an
    // image or for text.
    const auto match = handOffName.match(files.first());
    QVERIFY2(match.hasMatch(), qPrintable(files.first()));
    QCOMPARE(match.captured(1), extension);
    const QString file = box.shares() + QLatin1Char('/') + files.first();
    QCOMPARE(readFile(file), content);
    QCOMPARE(modeOf(box.shares()), mode_t(0700));
    // Works with the Recorder app alone, since the other fakes never set this.
    QVERIFY(box.appStarted);
    // Comparing the whole log also proves that the app got a single argument: a second one would
    // add a line.
    QCOMPARE(readFile(box.appLog()), QFile::encodeName(file) + '\n');
    // The fake does not touch the file, so if it were gone, the program itself would have removed
    // it after handing it over.
    QVERIFY(QFile::exists(file));
}

void ShareTest::attachments_data()
{
    QTest::addColumn<QStringList>("args");      // "@" stands for the fixture folder
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QByteArray>("content");

    const QString image = QStringLiteral("trovellaimage");
    const QString text = QStringLiteral("trovellatext");
    const QByteArray none;

    QTest::newRow("png file") << QStringList{"@/shot.png"} << none << 0 << image << pngBytes;
    // The type comes from the content, not from the name. This file has no extension and is
    // accepted, while fake.png below holds plain words and is refused.
    QTest::newRow("jpeg without extension") << QStringList{"@/photo"} << none << 0 << image << jpegBytes;
    QTest::newRow("file URL with escapes") << QStringList{"file://@/an%20image.gif"} << none << 0 << image << gifBytes;
    QTest::newRow("file URL to localhost") << QStringList{"file://localhost@/shot.png"} << none << 0 << image << pngBytes;
    // The link itself is the content handed over, character for character; nothing is fetched.
    QTest::newRow("web link") << QStringList{"https://example.com/a?b=1#c"} << none << 0 << text
                              << QByteArray("https://example.com/a?b=1#c");
    QTest::newRow("upper-case scheme") << QStringList{"HTTP://Example.com/"} << none << 0 << text
                                       << QByteArray("HTTP://Example.com/");
    QTest::newRow("text option") << QStringList{"--text", "Grüße\nzwei"} << none << 0 << text
                                 << QByteArray("Grüße\nzwei");
    // Only the first = separates option and value: "--text=a=b" gives "a=b".
    QTest::newRow("text option with =") << QStringList{"--text=a=b"} << none << 0 << text << QByteArray("a=b");
    QTest::newRow("image on stdin") << QStringList{"-"} << gifBytes << 0 << image << gifBytes;
    QTest::newRow("text on stdin keeps its line end") << QStringList{"-"} << QByteArray("plain words\n") << 0 << text
                                                      << QByteArray("plain words\n");
    QTest::newRow("byte order mark dropped") << QStringList{"-"} << QByteArray("\xEF\xBB\xBFhi") << 0 << text
                                             << QByteArray("hi");
    // Begins with the letters BM, as a bitmap does, and is long enough that its length alone does
    // not rule out an image. Two matching letters must not be enough.
    QTest::newRow("BMP-like text stays text") << QStringList{"-"} << QByteArray("BMW and more words here, plenty")
                                              << 0 << text << QByteArray("BMW and more words here, plenty");
    QTest::newRow("file named like an option after --") << QStringList{"--", "@/-dash.png"} << none << 0 << image
                                                        << pngBytes;

    // From here on the rows fail. Their statuses: 2 for a wrong command line, 3 for nothing to
    // share, 4 for more than one item, 5 for an unsupported type, 6 for empty content, 7 for a
    // file or link that can't be used, and 8 for text that is not UTF-8.
    QTest::newRow("nothing") << QStringList{} << none << 3 << QString() << none;
    QTest::newRow("two files") << QStringList{"@/shot.png", "@/photo"} << none << 4 << QString() << none;
    QTest::newRow("file and text") << QStringList{"@/shot.png", "--text", "x"} << none << 4 << QString() << none;
    QTest::newRow("two texts") << QStringList{"--text", "a", "--text", "b"} << none << 4 << QString() << none;
    QTest::newRow("pdf") << QStringList{"@/paper.pdf"} << none << 5 << QString() << none;
    QTest::newRow("pdf by file URL") << QStringList{"file://@/paper.pdf"} << none << 5 << QString() << none;
    QTest::newRow("text named .png") << QStringList{"@/fake.png"} << none << 5 << QString() << none;
    QTest::newRow("svg") << QStringList{"@/vector.svg"} << none << 5 << QString() << none;
    QTest::newRow("heic, which the app cannot decode") << QStringList{"@/photo.heic"} << none << 5 << QString() << none;
    QTest::newRow("avif, which the app cannot decode") << QStringList{"@/still.avif"} << none << 5 << QString() << none;
    QTest::newRow("empty text") << QStringList{"--text", ""} << none << 6 << QString() << none;
    QTest::newRow("empty stdin") << QStringList{"-"} << none << 6 << QString() << none;
    QTest::newRow("missing file") << QStringList{"@/gone.png"} << none << 7 << QString() << none;
    QTest::newRow("folder") << QStringList{"@"} << none << 7 << QString() << none;
    // Decoded, %00 would end a C string right after shot.png, which exists. The program must
    // refuse the URL rather than open that picture.
    QTest::newRow("file URL with an escaped NUL") << QStringList{"file://@/shot.png%00.pdf"} << none << 7 << QString() << none;
    QTest::newRow("file URL on another host") << QStringList{"file://elsewhere/x.png"} << none << 7 << QString() << none;
    QTest::newRow("link with a space") << QStringList{"https://exa mple.com/"} << none << 7 << QString() << none;
    // In UTF-8 the byte E9 opens a sequence of three bytes, but the input ends there.
    QTest::newRow("stdin not UTF-8") << QStringList{"-"} << QByteArray("caf\xE9") << 8 << QString() << none;
    // The three bytes would decode to U+D800, a surrogate, which UTF-8 does not allow.
    QTest::newRow("stdin surrogate") << QStringList{"-"} << QByteArray("\xED\xA0\x80") << 8 << QString() << none;
    // C0 AF spells the slash, 2F, in two bytes where one is enough; a strict decoder rejects the
    // longer form.
    QTest::newRow("stdin overlong slash") << QStringList{"-"} << QByteArray("a\xC0\xAF") << 8 << QString() << none;
    // Decodes to U+110000, the first value past the Unicode range.
    QTest::newRow("stdin above U+10FFFF") << QStringList{"-"} << QByteArray("\xF4\x90\x80\x80") << 8 << QString()
                                          << none;
    QTest::newRow("unknown option") << QStringList{"--image", "@/shot.png"} << none << 2 << QString() << none;
    // Differs from the empty text above: there the value is present but empty, status 6; here it
    // is absent, status 2.
    QTest::newRow("text without value") << QStringList{"--text"} << none << 2 << QString() << none;
}

void ShareTest::attachments()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QString, extension);
    QFETCH(QByteArray, content);

    Sandbox box;
    QVERIFY(box.copied);
    const QString fixtures = box.path(QStringLiteral("fixtures"));
    QVERIFY(QDir().mkpath(fixtures));
    QVERIFY(writeFile(fixtures + "/shot.png", pngBytes));
    QVERIFY(writeFile(fixtures + "/photo", jpegBytes));
    QVERIFY(writeFile(fixtures + "/an image.gif", gifBytes));
    QVERIFY(writeFile(fixtures + "/-dash.png", pngBytes));
    QVERIFY(writeFile(fixtures + "/paper.pdf", pdfBytes));
    QVERIFY(writeFile(fixtures + "/fake.png", "not really a picture\n"));
    QVERIFY(writeFile(fixtures + "/vector.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"));
    // The length is given because the bytes start with NUL, where a plain literal would end at
    // once: 4 + 8 + 4 + 8 = 24. The literal is split before "ftyp" because f is a hex digit and
    // would otherwise join the \x escape. The same holds for the next line, with 28 bytes.
    QVERIFY(writeFile(fixtures + "/photo.heic", QByteArray("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24)));
    QVERIFY(writeFile(fixtures + "/still.avif", QByteArray("\0\0\0\x1c" "ftypavif\0\0\0\0avifmif1miaf", 28)));
    for (QString &arg : args)
        arg.replace(QLatin1Char('@'), fixtures);

    QVERIFY(box.run(args, input));
    if (status == 0)
        verifyShared(box, extension, content);
    else
        verifyFailure(box, status);
}

void ShareTest::neverBlocks_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("status");

    // Opening a FIFO for reading normally waits for a writer. The program has to notice what it
    // was given and report status 7 instead.
    QTest::newRow("FIFO without a writer") << QStringList{"@fifo"} << QString() << 7;
    QTest::newRow("/dev/zero as a file") << QStringList{"/dev/zero"} << QString() << 7;
    // Standard input need not be a regular file, so this one is read; it never ends, and the size
    // limit has to stop it, hence status 6.
    QTest::newRow("/dev/zero on stdin") << QStringList{"-"} << QStringLiteral("/dev/zero") << 6;
}

void ShareTest::neverBlocks()
{
    QFETCH(QStringList, args);
    QFETCH(QString, input);
    QFETCH(int, status);

    Sandbox box;
    QVERIFY(box.copied);
    const QString fifo = box.path(QStringLiteral("fifo"));
    // Made for every row, though just the first one uses it.
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    args.replaceInStrings(QStringLiteral("@fifo"), fifo);

    // A program that hangs shows up here: run kills it after 30 seconds and returns false.
    QVERIFY2(box.run(args, {}, input), "trovella-share did not finish");
    verifyFailure(box, status);
}

void ShareTest::sizes_data()
{
    QTest::addColumn<bool>("onStdin");
    QTest::addColumn<QByteArray>("head"); // the first bytes; the rest is a hole
    // The full length, head included. In the last row, 60,000,002 less the three bytes of the mark
    // is 59,999,999, the largest size that is accepted.
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("status");

    const QByteArray png = pngBytes.left(8);
    // With size 0 the head is not written, so the file really is empty.
    QTest::newRow("empty file") << false << png << qint64(0) << 6;
    QTest::newRow("file of 59,999,999 bytes") << false << png << qint64(59'999'999) << 0;
    QTest::newRow("file of 60,000,000 bytes") << false << png << qint64(60'000'000) << 6;
    QTest::newRow("stdin of 59,999,999 bytes") << true << png << qint64(59'999'999) << 0;
    QTest::newRow("stdin of 60,000,000 bytes") << true << png << qint64(60'000'000) << 6;
    // Without its byte order mark the text would fit, but only the first
    // 60,000,000 bytes were read: it must not be cut short.
    QTest::newRow("stdin text of 60,000,002 bytes with a byte order mark")
        << true << QByteArray("\xEF\xBB\xBF") << qint64(60'000'002) << 6;
}

void ShareTest::sizes()
{
    QFETCH(bool, onStdin);
    QFETCH(QByteArray, head);
    QFETCH(qint64, size);
    QFETCH(int, status);

    Sandbox box;
    QVERIFY(box.copied);
    // A signature followed by a hole: sniffs as wanted, costs no disk.
    const QString image = box.path(QStringLiteral("big.png"));
    QFile file(image);
    QVERIFY(file.open(QIODevice::WriteOnly));
    if (size > 0)
        QCOMPARE(file.write(head), qint64(head.size()));
    // Extends the file past the head with zero bytes that take no space where the file system
    // supports holes.
    QVERIFY(file.resize(size));
    // Closing writes out what QFile still buffers, so the program finds the signature.
    file.close();

    if (onStdin)
        QVERIFY(box.run({QStringLiteral("-")}, {}, image));
    else
        QVERIFY(box.run({image}));

    if (status != 0) {
        verifyFailure(box, status);
        return;
    }
    QCOMPARE(box.status, 0);
    const QStringList files = box.handOffFiles();
    QCOMPARE(files.size(), 1);
    QVERIFY(files.first().endsWith(QLatin1String(".trovellaimage")));
    // Compares the length alone, which avoids reading almost 60 MB back into memory.
    QCOMPARE(QFileInfo(box.shares() + QLatin1Char('/') + files.first()).size(), size);
}

void ShareTest::pruning_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");     // file, folder or link
    QTest::addColumn<qint64>("age");
    QTest::addColumn<bool>("pruned");

    // Fits the pattern of hand-off names, so the rows can vary one thing at a time: age, case,
    // extension or kind.
    const QString uuid = QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    // A day has 86,400 seconds; this row and the 86,399 one lie one second to either side of it.
    QTest::newRow("image 86,401 s old") << uuid + ".trovellaimage" << "file" << qint64(86'401) << true;
    QTest::newRow("text 86,401 s old") << uuid + ".trovellatext" << "file" << qint64(86'401) << true;
    QTest::newRow("image 86,399 s old") << uuid + ".trovellaimage" << "file" << qint64(86'399) << false;
    // The name of a file whose writing was cut off: a leading dot and .part around the usual name.
    // It is pruned by the same age.
    QTest::newRow("left-over temporary") << "." + uuid + ".trovellatext.part" << "file" << qint64(86'401) << true;
    // Ninety days old and still kept: age counts for nothing unless the name is one of the
    // program's own.
    QTest::newRow("someone else's file") << "notes.txt" << "file" << qint64(90 * 86'400) << false;
    QTest::newRow("lower-case name") << uuid.toLower() + ".trovellatext" << "file" << qint64(86'401) << false;
    QTest::newRow("other extension") << uuid + ".trovellaimage.bak" << "file" << qint64(86'401) << false;
    QTest::newRow("folder with our name") << uuid + ".trovellatext" << "folder" << qint64(86'401) << false;
    QTest::newRow("link with our name") << uuid + ".trovellaimage" << "link" << qint64(86'401) << false;
}

void ShareTest::pruning()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(qint64, age);
    QFETCH(bool, pruned);

    Sandbox box;
    QVERIFY(box.copied);
    QVERIFY(QDir().mkpath(box.shares()));
    const QString entry = box.shares() + QLatin1Char('/') + name;
    // An old file of ours that must survive: inside the folder entry, or the
    // target of the link entry.
    QString bystander;
    if (kind == QLatin1String("file")) {
        QVERIFY(writeFile(entry, "old"));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(entry));
        bystander = entry + QLatin1Char('/') + name;
    } else {
        bystander = box.path(name);
        // Makes entry a link that points to bystander. The target does not exist yet; it is
        // written just below.
        QVERIFY(QFile::link(bystander, entry));
    }
    if (!bystander.isEmpty()) {
        QVERIFY(writeFile(bystander, "old"));
        // Two days old and named like a hand-off file, so it would be pruned if the program went
        // into the folder or followed the link.
        QVERIFY(setAge(bystander, 2 * 86'400));
    }
    // Has to come after the bystander is written: creating a file inside a folder updates the
    // folder's own modification time and would undo the age.
    QVERIFY(setAge(entry, age));

    // Any successful share will do here, since pruning happens as part of an ordinary run.
    QVERIFY(box.run({QStringLiteral("--text"), QStringLiteral("new")}));
    QCOMPARE(box.status, 0);
    // QFileInfo::exists follows links and is false for one whose target is gone, so the link
    // itself is asked for separately.
    QCOMPARE(QFileInfo::exists(entry) || QFileInfo(entry).isSymLink(), !pruned);
    if (!bystander.isEmpty())
        QVERIFY(QFile::exists(bystander));
    // The new file is there whatever happened to the old entry.
    QStringList fresh = box.handOffFiles().filter(handOffName);
    // The old entry may rightly still be there under a matching name, as with the image 86,399 s
    // old; taken out, it leaves the one new file.
    fresh.removeAll(name);
    QCOMPARE(fresh.size(), 1);
}

void ShareTest::launching_data()
{
    // A FakeApp value stored as int, turned back into the enum in launching.
    QTest::addColumn<int>("app");
    QTest::addColumn<int>("status");

    QTest::newRow("recording app") << int(FakeApp::Recorder) << 0;
    // Status 11 covers whatever can be seen before the start: no file, no execute permission, or a
    // folder. A start that fails gives 12, and an app that starts but ends with a failure gives
    // 13.
    QTest::newRow("no app") << int(FakeApp::Missing) << 11;
    QTest::newRow("app not executable") << int(FakeApp::NotExecutable) << 11;
    QTest::newRow("app is a folder") << int(FakeApp::Folder) << 11;
    QTest::newRow("app cannot be started") << int(FakeApp::CannotExec) << 12;
    QTest::newRow("app ends with a failure") << int(FakeApp::Refuses) << 13;
    QTest::newRow("app takes the file and runs on") << int(FakeApp::TakesFile) << 0;
}

void ShareTest::launching()
{
    QFETCH(int, app);
    QFETCH(int, status);

    // Braces are needed: with parentheses, C++ would read this as the declaration of a function
    // that takes a FakeApp.
    Sandbox box{FakeApp(app)};
    QVERIFY(box.copied);
    QVERIFY(box.run({QStringLiteral("--text"), QStringLiteral("hello")}));
    // verifyShared does not fit this case, as it expects the file to remain and a log to exist.
    if (status == 0 && FakeApp(app) == FakeApp::TakesFile) {
        QCOMPARE(box.status, 0);
        QCOMPARE(box.handOffFiles(), QStringList());
    } else if (status == 0) {
        verifyShared(box, QStringLiteral("trovellatext"), "hello");
    } else {
        // The file was written, then removed again when the start failed.
        verifyFailure(box, status);
        // verifyFailure would pass even if the program had given up early. The folder shows that
        // it got as far as preparing the hand-off.
        QVERIFY(QFileInfo(box.shares()).isDir());
    }
}

void ShareTest::folder_data()
{
    QTest::addColumn<QString>("runtime");   // XDG_RUNTIME_DIR; "-" leaves it unset
    QTest::addColumn<QString>("prepare");   // what is in place of TrovellaShares
    QTest::addColumn<QString>("expected");  // where the file lands; empty: status 9

    QTest::newRow("runtime folder") << "@/runtime" << "" << "@/runtime/TrovellaShares";
    // Unset, empty and relative values all lead to the cache folder; the relative one must not be
    // resolved against the current folder.
    QTest::newRow("no runtime folder") << "-" << "" << "@/cache/Trovella/TrovellaShares";
    QTest::newRow("empty runtime folder") << "" << "" << "@/cache/Trovella/TrovellaShares";
    QTest::newRow("relative runtime folder") << "runtime" << "" << "@/cache/Trovella/TrovellaShares";
    QTest::newRow("loose permissions tightened") << "@/runtime" << "loose" << "@/runtime/TrovellaShares";
    // A link is refused with status 9 even though it leads to a usable folder.
    QTest::newRow("link in its place") << "@/runtime" << "link" << "";
    QTest::newRow("file in its place") << "@/runtime" << "file" << "";
    // An absolute path that does not exist is an error: the folder is not created, and there is no
    // fallback to the cache.
    QTest::newRow("runtime folder missing") << "@/nowhere" << "" << "";
}

void ShareTest::folder()
{
    QFETCH(QString, runtime);
    QFETCH(QString, prepare);
    QFETCH(QString, expected);

    Sandbox box;
    QVERIFY(box.copied);
    // Only @ is replaced, so "-", the empty value and the relative "runtime" reach the code below
    // as they stand.
    runtime.replace(QLatin1Char('@'), box.root.path());
    expected.replace(QLatin1Char('@'), box.root.path());
    if (runtime == QLatin1String("-"))
        box.env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    else
        box.env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);

    const QString elsewhere = box.path(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    if (prepare == QLatin1String("loose")) {
        QVERIFY(QDir().mkpath(box.shares()));
        // Set explicitly, because the mode that mkpath leaves depends on the umask of the process
        // running the tests.
        QVERIFY(chmod(QFile::encodeName(box.shares()).constData(), 0755) == 0);
    } else if (prepare == QLatin1String("link")) {
        QVERIFY(QFile::link(elsewhere, box.shares()));
    } else if (prepare == QLatin1String("file")) {
        QVERIFY(writeFile(box.shares(), "x"));
    }

    QVERIFY(box.run({QStringLiteral("--text"), QStringLiteral("where")}));
    if (expected.isEmpty()) {
        QCOMPARE(box.status, 9);
        QCOMPARE(box.errors.count('\n'), 1);
        // For the link row: had the program followed the link, its file would have landed here.
        QCOMPARE(box.handOffFiles(elsewhere), QStringList());
        QVERIFY(!QFile::exists(box.appLog()));
        return;
    }
    QCOMPARE(box.status, 0);
    QCOMPARE(box.handOffFiles(expected).size(), 1);
    // Holds for folders the program creates as well as for the one prepared with 0755, which it
    // has to tighten.
    QCOMPARE(modeOf(expected), mode_t(0700));
}

// An allocation that fails ends like every other failure, not with an
// abort. The program runs under a small address-space limit; under
// AddressSanitizer, whose shadow memory needs far more address space, its
// allocator refuses the large allocation instead.
void ShareTest::outOfMemoryEndsWithAStatus()
{
    Sandbox box;
    QVERIFY(box.copied);
    const QString picture = box.path(QStringLiteral("big.png"));
    // 50,000,008 bytes, below the limit of 60,000,000, so the size check lets it pass and the
    // failure has to come from memory.
    QVERIFY(writeFile(picture, pngBytes.left(8) + QByteArray(50'000'000, '\0')));
    QProcess process;
    QProcessEnvironment env = box.env;
#if defined(__SANITIZE_ADDRESS__)
    // The refusal is logged as a warning; its reports go to the sandbox and
    // are read below, so any other report still fails the test.
    const QString reports = box.path(QStringLiteral("asan"));
    // Added after any options already set, so those stay in force. At 32 MB, one allocation for
    // the whole picture is refused. The log path keeps the sanitizer's output off standard error,
    // where verifyFailure accepts exactly one line.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS"))
                   + QStringLiteral(":allocator_may_return_null=1:max_allocation_size_mb=32:log_path=") + reports);
#else
    // Runs in the child between fork and exec, so the limit of 83,886,080 bytes binds the program
    // and not the test. The limit survives exec, and with the hard limit equally low the program
    // can't raise it.
    process.setChildProcessModifier([] {
        const rlimit cap{80 * 1024 * 1024, 80 * 1024 * 1024};
        ::setrlimit(RLIMIT_AS, &cap);
    });
#endif
    process.setProcessEnvironment(env);
    process.start(box.program, {picture});
    QVERIFY(process.waitForFinished(30000));
    // Stored in the sandbox by hand, because run has no way to set the limit. An abort would count
    // as a crash and give -1 instead of the expected 1.
    box.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    box.errors = process.readAllStandardError();
    verifyFailure(box, 1);
#if defined(__SANITIZE_ADDRESS__)
    static const QRegularExpression refusal(QStringLiteral("^==\\d+==WARNING: AddressSanitizer failed to allocate \\S+ bytes$"));
    // The sanitizer adds the process id to the log path, hence the wildcard. Without any report
    // the loop has nothing to check and the test passes.
    for (const QString &name : QDir(box.path(QString())).entryList({QStringLiteral("asan.*")}, QDir::Files)) {
        QFile report(box.path(name));
        QVERIFY(report.open(QIODevice::ReadOnly));
        for (const QString &line : QString::fromUtf8(report.readAll()).split(u'\n', Qt::SkipEmptyParts))
            QVERIFY2(refusal.match(line).hasMatch(), qPrintable(line));
    }
#endif
}

// Creates a QCoreApplication, which is enough for QProcess and the timed waits, so these tests
// need no display.
QTEST_GUILESS_MAIN(ShareTest)
#include "tst_share.moc"
