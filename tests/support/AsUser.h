#pragma once

#include <QString>

#include <functional>

#include <sys/types.h>

// Runs part of a test as an ordinary user, for what root is never refused
// (file permissions). As root, body runs in a child process that has taken
// the numeric uid and gid (no password entry needed) and no other groups;
// as anyone else it runs here, as that user. Returns body's result, or -1
// when the child could not become the user or did not end normally.
namespace AsUser {

// Numeric ids that no account uses here.
inline constexpr uid_t kFirst = 64001;
inline constexpr uid_t kSecond = 64002;

[[nodiscard]] bool isRoot();

// The uid body will run as: uid as root, else the caller's own.
[[nodiscard]] uid_t effective(uid_t uid);

[[nodiscard]] int run(uid_t uid, const std::function<int()> &body);

// Gives path (and everything below it) to uid, as root; nothing otherwise.
[[nodiscard]] bool give(const QString &path, uid_t uid);

} // namespace AsUser
