#include "platform/Settings.h"

#include "platform/ActivityLog.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

constexpr const char *kProfileFile = "tarvel.ini";
constexpr const char *kApplication = "Tarvel";

// Guarded by mutex. Never destroyed: job threads may still read settings while the
// process exits.
struct Profile {
    std::mutex mutex;
    QString path; // absolute, fixed when opened; empty while closed
    bool reportedOpenFailure = false;
};

Profile &profile() {
    static auto *p = new Profile;
    return *p;
}

// A QSettings object lives only for one call, under the profile mutex, in the calling
// thread: QSettings is not thread-safe, posts events to its own thread, and keeps its
// first error for good, so a long-lived one would need all three worked around.
template <typename Access>
bool withProfile(Access access) {
    Profile &p = profile();
    std::lock_guard lock(p.mutex);
    if (p.path.isEmpty())
        return false;
    QSettings settings(p.path, QSettings::IniFormat);
    settings.beginGroup(kApplication);
    return access(settings);
}

// Values are bytes. Valid UTF-8 is kept as text, so the file stays readable; anything
// else goes in as a byte array, which QSettings writes in its escaped @ByteArray form.
// Either way QSettings quotes and escapes what would otherwise turn into a list or a
// typed @ value, so every byte comes back as written.
QVariant toVariant(const char *value) {
    const QByteArray bytes(value);
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() == bytes)
        return text;
    return bytes;
}

// A hand-edited line with unquoted commas ("MAIN_BCOLOR=000,128,255") reads as a string
// list; joined again it is the value that was meant.
std::string fromVariant(const QVariant &value) {
    if (value.metaType().id() == QMetaType::QByteArray)
        return value.toByteArray().toStdString();
    if (value.metaType().id() == QMetaType::QStringList)
        return value.toStringList().join(u',').toUtf8().toStdString();
    return value.toString().toUtf8().toStdString();
}

std::string readValue(const char *key, const char *defaultValue) {
    std::string result = defaultValue ? defaultValue : "";
    withProfile([&](QSettings &settings) {
        const QString k = QString::fromUtf8(key);
        if (settings.contains(k))
            result = fromVariant(settings.value(k));
        return true;
    });
    return result;
}

// Only AccessError means the file was not written: a FormatError comes from reading a
// damaged file, which QSettings still rewrites.
bool failed(const QSettings &settings) {
    return settings.status() == QSettings::AccessError;
}

bool storeValue(QSettings &settings, const char *key, const char *value) {
    if (failed(settings) || !settings.isWritable())
        return false;
    const QString k = QString::fromUtf8(key);
    const bool existed = settings.contains(k);
    const QVariant old = settings.value(k);
    settings.setValue(k, toVariant(value));
    settings.sync();
    if (!failed(settings))
        return true;
    // QSettings keeps the unwritten value in its shared cache of the file and would show
    // it to the next reader; put back what the file holds.
    if (existed)
        settings.setValue(k, old);
    else
        settings.remove(k);
    return false;
}

// Creates an empty profile when there is none, so the file exists from the first run.
bool ensureProfileExists(const QString &path) {
    if (QFileInfo::exists(path))
        return true;
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

// Cut to at most `length` bytes, never inside a UTF-8 character: half a character would
// turn into a different one, or an invalid byte, in a path or a name.
std::string cut(std::string value, std::size_t length) {
    if (value.size() <= length)
        return value;
    // A character has at most three bytes after its first; bytes that are no UTF-8 at all
    // are cut where the limit falls.
    std::size_t end = length;
    for (int back = 0;
         back < 3 && end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80; ++back)
        --end;
    if ((static_cast<unsigned char>(value[end]) & 0xC0) == 0x80)
        end = length;
    value.resize(end);
    return value;
}

} // namespace

const char *DefaultSetting(const char *key) {
    for (const auto &entry : kSettingDefaults)
        if (key && std::strcmp(entry.key, key) == 0)
            return entry.value;
    return "";
}

void OpenProfile() {
    Profile &p = profile();
    std::lock_guard lock(p.mutex);
    p.path = QFileInfo(QString::fromLatin1(kProfileFile)).absoluteFilePath();
    const bool created = ensureProfileExists(p.path);
    QSettings settings(p.path, QSettings::IniFormat);
    if ((created && !failed(settings)) || p.reportedOpenFailure)
        return;
    // The program runs on with defaults; say so once where a developer will see it.
    std::fprintf(stderr, "Tarvel: cannot open %s; using default settings\n", kProfileFile);
    p.reportedOpenFailure = true;
}

void CloseProfile() {
    withProfile([](QSettings &settings) {
        settings.sync();
        return true;
    });
    Profile &p = profile();
    std::lock_guard lock(p.mutex);
    p.path.clear();
}

int ReadSetting(const char *key, char *buffer, const char *defaultValue, int bufferSize) {
    if (!buffer || bufferSize <= 0)
        return 0;
    const std::string value =
        cut(readValue(key, defaultValue), static_cast<std::size_t>(bufferSize) - 1);
    std::memcpy(buffer, value.c_str(), value.size() + 1);
    return static_cast<int>(value.size());
}

std::string ReadSetting(const char *key, const char *defaultValue) {
    return cut(readValue(key, defaultValue), kMaxSettingLength);
}

int WriteSetting(const char *key, const char *value) {
    if (!value)
        value = "";
    const bool stored =
        key && withProfile([&](QSettings &settings) { return storeValue(settings, key, value); });
    if (!stored)
        LogMessage("Profile Write Error: [%s]=%s", key ? key : "", value);
    return stored ? 1 : 0;
}
