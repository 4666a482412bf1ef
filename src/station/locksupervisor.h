#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>
#include <vector>

// The station program's first process: it holds the lock (X11LockHolder) and runs the part that
// links to the service and shows the strip and the lock's texts as a child process, the same
// program started again with the arguments given. The child says over a socket whether to lock;
// the station is locked whenever it is gone or has been silent a while, and a child that ends is
// started again at once. The toolkit ends its process when its connection to the display breaks
// (any client of the server may break another's): only the child's, never the lock's.
namespace LockSupervisor {

// The descriptor the child finds the socket on, named in its environment.
inline constexpr auto DescriptorVariable = "BRIMVALE_STATION_LOCK_FD";

// Runs until SIGTERM or SIGINT; returns the exit status.
int run(const QStringList& childArguments);

// The lines of the socket, both ways.
namespace Line {
inline constexpr auto Lock = "lock";       // child: lock now, and while it says nothing else
inline constexpr auto Unlock = "unlock";   // child: let go; said again at least every Beat
inline constexpr auto Windows = "windows"; // child: the windows of its texts, to keep above the cover
inline constexpr auto Held = "held";       // lock: "held 1" holds the grab and the cover, "held 0" not
} // namespace Line

// How often the child says what it wants; after SilenceLimit without a word it is taken as hung.
inline constexpr int BeatMs = 500;
inline constexpr int SilenceLimitMs = 3000;

// Reads whole lines from `buffer`, leaving a partial one there.
std::vector<QByteArray> takeLines(QByteArray& buffer);

} // namespace LockSupervisor
