// The real-time broker over libdbus: one private connection, synchronous calls with a deadline each.

#include "platform/linux/realtime_broker.hpp"

#include <dbus/dbus.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

namespace tidewell_vsthost::platform {
namespace {

constexpr const char* BROKER_NAME = "org.freedesktop.RealtimeKit1";
constexpr const char* BROKER_PATH = "/org/freedesktop/RealtimeKit1";
constexpr const char* BROKER_INTERFACE = "org.freedesktop.RealtimeKit1";
constexpr const char* PROPERTIES_INTERFACE = "org.freedesktop.DBus.Properties";
constexpr const char* SYSTEM_BUS_VARIABLE = "DBUS_SYSTEM_BUS_ADDRESS";
constexpr const char* SYSTEM_BUS_SOCKET = "unix:path=/var/run/dbus/system_bus_socket";
// Milliseconds a call into the bus may take: a hung bus delays the start by this much, never more.
constexpr int BROKER_ANSWER_MS = 1000;

// Error: a DBusError freed when it goes.
struct Error {
  Error() { dbus_error_init(&error); }
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;
  ~Error() { dbus_error_free(&error); }
  [[nodiscard]] std::string text() const {
    return dbus_error_is_set(&error) ? std::string(error.message != nullptr ? error.message : error.name)
                                     : std::string("no answer");
  }
  DBusError error;
};

struct UnrefMessage {
  void operator()(DBusMessage* message) const noexcept { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, UnrefMessage>;

// Sends `call` and waits for its reply; the reply, or the error's text.
std::expected<Message, std::string> call(DBusConnection* bus, DBusMessage* call) {
  Error error;
  Message reply(dbus_connection_send_with_reply_and_block(bus, call, BROKER_ANSWER_MS, &error.error));
  if (!reply) return std::unexpected(error.text());
  return reply;
}

// One of the broker's integer properties (it answers MaxRealtimePriority as int32 and RTTimeUSecMax as
// int64); nothing when it cannot be read.
std::optional<std::int64_t> property(DBusConnection* bus, const char* name) {
  const Message get(dbus_message_new_method_call(BROKER_NAME, BROKER_PATH, PROPERTIES_INTERFACE, "Get"));
  if (!get) return std::nullopt;
  const char* interface = BROKER_INTERFACE;
  if (!dbus_message_append_args(get.get(), DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)) {
    return std::nullopt;
  }
  const auto reply = call(bus, get.get());
  if (!reply) return std::nullopt;
  DBusMessageIter outer;
  DBusMessageIter variant;
  if (!dbus_message_iter_init(reply->get(), &outer) || dbus_message_iter_get_arg_type(&outer) != DBUS_TYPE_VARIANT) {
    return std::nullopt;
  }
  dbus_message_iter_recurse(&outer, &variant);
  switch (dbus_message_iter_get_arg_type(&variant)) {
    case DBUS_TYPE_INT32: {
      dbus_int32_t value = 0;
      dbus_message_iter_get_basic(&variant, &value);
      return value;
    }
    case DBUS_TYPE_INT64: {
      dbus_int64_t value = 0;
      dbus_message_iter_get_basic(&variant, &value);
      return value;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

struct RealtimeBrokerConnection {
  DBusConnection* bus = nullptr;
  int highest = 0;               // MaxRealtimePriority
  std::int64_t rttime_most = 0;  // RTTimeUSecMax, µs
};

void CloseRealtimeBroker::operator()(RealtimeBrokerConnection* connection) const noexcept {
  if (connection == nullptr) return;
  if (connection->bus != nullptr) {
    dbus_connection_close(connection->bus);
    dbus_connection_unref(connection->bus);
  }
  delete connection;
}

int highest_priority_of(const RealtimeBrokerConnection& broker) noexcept { return broker.highest; }

RealtimeBroker connect_realtime_broker() noexcept {
  const char* named = std::getenv(SYSTEM_BUS_VARIABLE);
  const char* address = named != nullptr && *named != '\0' ? named : SYSTEM_BUS_SOCKET;
  Error error;
  // Private: the connection is ours to close, and no one else's calls share it.
  DBusConnection* bus = dbus_connection_open_private(address, &error.error);
  if (bus == nullptr) return {};
  RealtimeBroker broker(new (std::nothrow) RealtimeBrokerConnection{bus, 0, 0});
  if (!broker) {
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return {};
  }
  // A bus that goes away must not end the helper (libdbus's default for the system bus would).
  dbus_connection_set_exit_on_disconnect(bus, FALSE);
  if (!dbus_bus_register(bus, &error.error)) return {};
  const auto highest = property(bus, "MaxRealtimePriority");
  const auto rttime = property(bus, "RTTimeUSecMax");
  if (!highest || !rttime || *highest < 1 || *rttime < 1) return {};
  broker->highest = static_cast<int>(std::min<std::int64_t>(*highest, 99));
  broker->rttime_most = *rttime;
  return broker;
}

std::expected<int, std::string> ask_realtime_broker(RealtimeBrokerConnection& broker, int priority) {
  // The broker grants only a process whose runaway real-time thread the kernel would stop in time.
  rlimit rttime{};
  if (::getrlimit(RLIMIT_RTTIME, &rttime) != 0) return std::unexpected("RLIMIT_RTTIME cannot be read");
  const auto most = static_cast<rlim_t>(broker.rttime_most);
  if (rttime.rlim_max == RLIM_INFINITY || rttime.rlim_max > most) {
    const rlimit lowered{std::min(rttime.rlim_cur, most), most};
    if (::setrlimit(RLIMIT_RTTIME, &lowered) != 0) return std::unexpected("RLIMIT_RTTIME cannot be lowered");
  }
  const int granted = std::min(priority, broker.highest);
  const Message make(
      dbus_message_new_method_call(BROKER_NAME, BROKER_PATH, BROKER_INTERFACE, "MakeThreadRealtimeWithPID"));
  if (!make) return std::unexpected("out of memory");
  const dbus_uint64_t process = static_cast<dbus_uint64_t>(::getpid());
  const dbus_uint64_t thread = static_cast<dbus_uint64_t>(::gettid());
  const dbus_uint32_t level = static_cast<dbus_uint32_t>(granted);
  if (!dbus_message_append_args(make.get(), DBUS_TYPE_UINT64, &process, DBUS_TYPE_UINT64, &thread, DBUS_TYPE_UINT32,
                                &level, DBUS_TYPE_INVALID)) {
    return std::unexpected("out of memory");
  }
  const auto reply = call(broker.bus, make.get());
  if (!reply) return std::unexpected(reply.error());
  return granted;
}

}  // namespace tidewell_vsthost::platform
