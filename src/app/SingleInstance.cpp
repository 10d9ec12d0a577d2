#include "app/SingleInstance.h"

#include "platform/system/Folders.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kRaise[] = "raise\n";
constexpr char kRaised[] = "raised\n";

// A folder that is ours alone: made with mode 0700 when missing, and refused
// when it is not a folder owned by us that only we can write.
bool OwnFolder(const std::string& p_strPath)
{
    if (mkdir(p_strPath.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st = {};
    return lstat(p_strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 0022) == 0;
}

// The runtime folder: $XDG_RUNTIME_DIR when it is ours, else
// "orograf-<uid>" in the temporary folder; empty when neither will do.
std::string RuntimeFolder()
{
    if (const char* sz = getenv("XDG_RUNTIME_DIR"); sz && *sz == '/') {
        struct stat st = {};
        if (stat(sz, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid())
            return sz;
    }
    const std::string strFolder = platform::TemporaryFolder() + "orograf-" + std::to_string(geteuid());
    return OwnFolder(strFolder) ? strFolder : std::string();
}

}  // namespace

CSingleInstance::CSingleInstance(const std::string& p_strSettingsFolder)
{
    const std::string strFolder = RuntimeFolder();
    if (strFolder.empty())
        return;
    // The settings folder's path made into a short name: two homes, two
    // guards. Its canonical path ("//", ".", links resolved), so that any
    // spelling of the folder finds the copy that runs on it.
    std::error_code error;
    std::string strCanonical = std::filesystem::weakly_canonical(p_strSettingsFolder, error).string();
    if (error || strCanonical.empty())
        strCanonical = p_strSettingsFolder;
    while (strCanonical.size() > 1 && strCanonical.back() == '/')
        strCanonical.pop_back();
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(strCanonical), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    m_strBase = strFolder + "/orograf-" + hash.toStdString();
}

CSingleInstance::~CSingleInstance()
{
    if (m_pServer)
        m_pServer->close();
    if (m_nLock >= 0)
        close(m_nLock);
}

CSingleInstance::EClaim CSingleInstance::Claim(int p_nWaitMs)
{
    if (m_strBase.empty())
        return EClaim::First;
    m_nLock = open((m_strBase + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_nLock < 0)
        return EClaim::First;
    const std::string strSocket = m_strBase + ".socket";
    if (flock(m_nLock, LOCK_EX | LOCK_NB) == 0) {
        // The lock is the proof that no copy runs: a socket file left by one
        // that was killed goes.
        QLocalServer::removeServer(QString::fromStdString(strSocket));
        m_pServer = std::make_unique<QLocalServer>();
        m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
        if (m_pServer->listen(QString::fromStdString(strSocket)))
            QObject::connect(m_pServer.get(), &QLocalServer::newConnection, [this] { OnConnection(); });
        return EClaim::First;
    }
    // The lock's answer, before close() may set errno again.
    const int nLockError = errno;
    close(m_nLock);
    m_nLock = -1;
    if (nLockError != EWOULDBLOCK)
        return EClaim::First;
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(strSocket));
    if (!socket.waitForConnected(p_nWaitMs))
        return EClaim::Unreachable;
    socket.write(kRaise);
    if (!socket.waitForBytesWritten(p_nWaitMs))
        return EClaim::Unreachable;
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(p_nWaitMs))
        answer += socket.readAll();
    return answer == kRaised ? EClaim::Raised : EClaim::Unreachable;
}

void CSingleInstance::OnConnection()
{
    while (QLocalSocket* pSocket = m_pServer->nextPendingConnection()) {
        QObject::connect(pSocket, &QLocalSocket::disconnected, pSocket, &QObject::deleteLater);
        QObject::connect(pSocket, &QLocalSocket::readyRead, pSocket, [this, pSocket] {
            // Only the one request; anything else is no business of ours.
            if (pSocket->bytesAvailable() > 64) {
                pSocket->abort();
                return;
            }
            if (!pSocket->canReadLine())
                return;
            if (pSocket->readLine() == kRaise) {
                if (m_raise)
                    m_raise();
                pSocket->write(kRaised);
                pSocket->flush();
            }
            pSocket->disconnectFromServer();
        });
    }
}
