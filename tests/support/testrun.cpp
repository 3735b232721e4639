// The folder a test program's run keeps its temporary files in, made before
// main(): TMPDIR is pointed into it, so every temporary folder and file of
// the run (profiles, servers' files, what the app or a child started by
// the test makes) lies under one root. A run that ends normally removes it
// at exit. A run that never gets there (CTest's timeout kills it, QTest's
// watchdog aborts it, a crash) leaves it, and the next test program that
// starts removes it: each root is held by a lock its run keeps open until
// its last process is gone, and only a root whose lock can be taken is
// removed, so two suites side by side never touch each other's roots.
//
// Linked into every test program as an object of its own (CTest-registered
// or not, whatever else of the support it uses).

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names a later run recognises: "qh-run-XXXXXX" (the root, with its lock
// ".owner" inside); ".qh-run-new-XXXXXX" while it is being made.
constexpr char kRootPrefix[] = "qh-run-";
constexpr char kNewPrefix[] = ".qh-run-new-";
constexpr char kOwner[] = "/.owner";

QByteArray &runRoot()
{
    // Never destroyed: read by the exit handler, after the statics.
    static auto *root = new QByteArray;
    return *root;
}

// Removes the roots under `temp` whose runs are over: their lock is free,
// as the kernel frees a lock when the last process that held it ends,
// however it ended. A root still being made has another name; a root
// without its lock is not ours to judge.
void removeEndedRoots(const QByteArray &temp)
{
    DIR *dir = ::opendir(temp.constData());
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        if (qstrncmp(entry->d_name, kRootPrefix, sizeof kRootPrefix - 1) != 0)
            continue;
        const QByteArray root = temp + '/' + entry->d_name;
        const int lock = ::open((root + kOwner).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (lock < 0)
            continue;
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
            struct stat st;
            if (::lstat(root.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid())
                QDir(QFile::decodeName(root)).removeRecursively();
        }
        ::close(lock);
    }
    ::closedir(dir);
}

// The runtime folder made in the root for a program run without one.
QByteArray &ownRuntime()
{
    static auto *folder = new QByteArray;
    return *folder;
}

// A program that ends normally takes its root with it, unless something of
// its own is still in it: then the root stays, so that a check of TMPDIR
// after the program (scripts/reverse-tests.sh) still sees what it left, and
// the next run removes it, its lock being free by then.
void removeRunRoot()
{
    if (runRoot().isEmpty())
        return;
    const QString root = QFile::decodeName(runRoot());
    QStringList left = QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    left.removeAll(QString::fromLatin1(kOwner + 1));
    if (!ownRuntime().isEmpty())
        left.removeAll(QFile::decodeName(ownRuntime().mid(ownRuntime().lastIndexOf('/') + 1)));
    if (!left.isEmpty()) {
        std::fprintf(stderr, "left in TMPDIR by this program: %s\n", qPrintable(left.join(QLatin1String(", "))));
        return;
    }
    QDir(root).removeRecursively();
}

// Without a runtime folder of the session, Qt and the sound server's client
// each make one of their own in TMPDIR and leave it there. CTest names the
// tests' own (in the build folder), made again here if it has gone; a
// program run without one gets one in its run's root.
void privateRuntimeFolder()
{
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        const QByteArray named = qgetenv("XDG_RUNTIME_DIR");
        if (!named.isEmpty())
            ::mkdir(named.constData(), 0700);
        return;
    }
    QByteArray folder = QFile::encodeName(QDir::tempPath()) + "/runtime-XXXXXX";
    if (::mkdtemp(folder.data())) {
        qputenv("XDG_RUNTIME_DIR", folder);
        ownRuntime() = folder;
    }
}

void beginRun()
{
    QByteArray temp = QFile::encodeName(QDir::tempPath());
    while (temp.size() > 1 && temp.endsWith('/'))
        temp.chop(1);
    removeEndedRoots(temp);

    // Made under a name no sweep reads, locked, and only then given the
    // name a later run judges by its lock.
    QByteArray made = temp + '/' + kNewPrefix + "XXXXXX";
    if (!::mkdtemp(made.data())) {
        privateRuntimeFolder();
        return;
    }
    // Not closed on exec: a process the run starts holds the root too,
    // for as long as it lives.
    const int lock = ::open((made + kOwner).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
        if (lock >= 0)
            ::close(lock);
        QDir(QFile::decodeName(made)).removeRecursively();
        privateRuntimeFolder();
        return;
    }
    const QByteArray suffix = made.mid(made.lastIndexOf('/') + 1 + int(sizeof kNewPrefix - 1));
    QByteArray root = temp + '/' + kRootPrefix + suffix;
    for (int tries = 0; ::renameat2(AT_FDCWD, made.constData(), AT_FDCWD, root.constData(), RENAME_NOREPLACE) != 0;
         ++tries) {
        if (errno != EEXIST || tries > 100) {
            ::close(lock);
            QDir(QFile::decodeName(made)).removeRecursively();
            privateRuntimeFolder();
            return;
        }
        root = temp + '/' + kRootPrefix + suffix + '-' + QByteArray::number(tries);
    }
    runRoot() = root;
    qputenv("TMPDIR", root);
    std::atexit(removeRunRoot);
    privateRuntimeFolder();
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(beginRun)
