/*
 * Plays a sound file in a helper process and turns each way a play can fail into a message for the
 * caller. play() ends the running player and has m_check open the file; its callback hands the
 * open file to startPlayer(), which runs the helper with it as standard input. When that run ends,
 * unheardReason() decides from its exit status whether there is anything to tell.
 */
#include "platform/media/HelperSound.h"

#include "platform/files/MediaHelper.h"

#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Why a play that ended so was not heard; nullopt when it was.
std::optional<QString> unheardReason(const MediaProcess::End &end, const QString &path)
{
    using How = MediaProcess::End::How;
    using MediaHelper::PlayEnd;
    switch (end.how) {
    case How::Exited:
        if (end.exitCode == static_cast<int>(PlayEnd::Heard))
            return std::nullopt;
        if (end.exitCode == static_cast<int>(PlayEnd::Unplayable))
            return u"サウンドファイルを再生できません (WAV として読めないか、壊れています): %1"_s.arg(path);
        if (end.exitCode == static_cast<int>(PlayEnd::NoOutput))
            return u"音を出せません: サウンドサーバーもサウンドデバイスも応答しません。"_s;
        return u"再生プログラムが終了ステータス %1 で終わりました。"_s.arg(end.exitCode);
    case How::Crashed:
        return u"再生プログラムが異常終了しました。"_s;
    case How::TimedOut:
        return u"再生が制限時間を過ぎたため止めました。"_s;
    case How::NotStarted:
    case How::TooMuchOutput:
        return u"再生プログラムを起動できませんでした。"_s;
    }
    return std::nullopt;
}

void tell(const Sound::Unheard &unheard, const QString &reason)
{
    // The play() without a callback passes nullptr, so unheard may be empty, and calling it then
    // would throw.
    if (unheard)
        unheard(reason);
}

} // namespace

HelperSound::HelperSound(QString executable, QString programFolder)
    : m_check([](const QString &path) {
          return std::make_shared<UntrustedFile::OpenFile>(path, UntrustedFile::kMaxMediaBytes);
      }),
      m_process(std::move(executable), std::move(programFolder))
{
}

void HelperSound::play(const QString &path)
{
    play(path, nullptr);
}

void HelperSound::play(const QString &path, Unheard unheard)
{
    // The old sound ends at once, even when the new file then turns out not to open.
    m_process.stop();
    const QString file = m_process.filePath(path);
    m_check.start(file, [this, file, unheard = std::move(unheard)](const std::shared_ptr<UntrustedFile::OpenFile> &opened) {
        if (opened && opened->valid()) {
            startPlayer(*opened, file, unheard);
            return;
        }
        // The path goes in last, so a "%1" or "%2" within a file name is not taken for a
        // placeholder.
        tell(unheard, u"サウンドファイルを開けません (ないか、普通のファイルでないか、%1 MB を超えるか、"
                      u"ドライブが応答しません): %2"_s.arg(UntrustedFile::kMaxMediaBytes / (1024 * 1024))
                          .arg(file));
    });
}

void HelperSound::startPlayer(const UntrustedFile::OpenFile &file, const QString &path, const Unheard &unheard)
{
    const QStringList arguments{QString::fromLatin1(MediaHelper::kPlayMode),
                                QString::fromLatin1(MediaHelper::kOpenedFile)};
    // With 0 bytes allowed, MediaProcess sends the helper's output to the null device, so
    // TooMuchOutput does not arise here.
    const Outcome started = m_process.start(
        arguments, kPlayLimit, 0,
        [unheard, path](const MediaProcess::End &end) {
            if (const std::optional<QString> reason = unheardReason(end, path))
                tell(unheard, *reason);
        },
        file.fd());
    if (started)
        return;
    // stderr hears of it once per object, but unheard is told at every failed start.
    if (!std::exchange(m_missingTold, true))
        qWarning("pikora: no sound: %s", qPrintable(started.reason()));
    tell(unheard,
         u"再生プログラム %1 がないか、実行できません。"_s.arg(QString::fromLatin1(MediaHelper::kExecutableName)));
}
