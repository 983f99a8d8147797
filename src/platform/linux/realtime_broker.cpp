// The real-time broker over libdbus: one private connection, synchronous calls with a deadline each.
// libdbus is loaded only when a broker is wanted: linked, it and the libraries it pulls in (libsystemd,
// libgcrypt and more) would cost every helper start-up some 2.5 ms, and would sit in every plug-in's
// process.

#include "platform/linux/realtime_broker.hpp"

#include <dbus/dbus.h>
#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace tidewell_vsthost::platform {
namespace {

constexpr const char* LIBDBUS = "libdbus-1.so.3";
constexpr const char* BROKER_NAME = "org.freedesktop.RealtimeKit1";
constexpr const char* BROKER_PATH = "/org/freedesktop/RealtimeKit1";
constexpr const char* BROKER_INTERFACE = "org.freedesktop.RealtimeKit1";
constexpr const char* PROPERTIES_INTERFACE = "org.freedesktop.DBus.Properties";
constexpr const char* SYSTEM_BUS_VARIABLE = "DBUS_SYSTEM_BUS_ADDRESS";
constexpr const char* SYSTEM_BUS_SOCKET = "/var/run/dbus/system_bus_socket";
// Milliseconds a call into the bus may take: a hung bus delays the start by this much, never more.
constexpr int BROKER_ANSWER_MS = 1000;

// Libdbus: the calls of libdbus used here. A plain value, filled once.
struct Libdbus {
  decltype(&::dbus_error_init) error_init = nullptr;
  decltype(&::dbus_error_free) error_free = nullptr;
  decltype(&::dbus_error_is_set) error_is_set = nullptr;
  decltype(&::dbus_connection_open_private) open_private = nullptr;
  decltype(&::dbus_connection_set_exit_on_disconnect) set_exit_on_disconnect = nullptr;
  decltype(&::dbus_bus_register) bus_register = nullptr;
  decltype(&::dbus_connection_send_with_reply_and_block) send_with_reply_and_block = nullptr;
  decltype(&::dbus_connection_close) close = nullptr;
  decltype(&::dbus_connection_unref) connection_unref = nullptr;
  decltype(&::dbus_message_new_method_call) new_method_call = nullptr;
  decltype(&::dbus_message_append_args) append_args = nullptr;
  decltype(&::dbus_message_unref) message_unref = nullptr;
  decltype(&::dbus_message_iter_init) iter_init = nullptr;
  decltype(&::dbus_message_iter_get_arg_type) iter_get_arg_type = nullptr;
  decltype(&::dbus_message_iter_recurse) iter_recurse = nullptr;
  decltype(&::dbus_message_iter_get_basic) iter_get_basic = nullptr;
};

template <class F>
bool find(void* library, const char* name, F& into) noexcept {
  into = reinterpret_cast<F>(::dlsym(library, name));
  return into != nullptr;
}

const Libdbus* load_libdbus() noexcept {
  void* library = ::dlopen(LIBDBUS, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  static Libdbus calls;
  const bool found = find(library, "dbus_error_init", calls.error_init) &&
                     find(library, "dbus_error_free", calls.error_free) &&
                     find(library, "dbus_error_is_set", calls.error_is_set) &&
                     find(library, "dbus_connection_open_private", calls.open_private) &&
                     find(library, "dbus_connection_set_exit_on_disconnect", calls.set_exit_on_disconnect) &&
                     find(library, "dbus_bus_register", calls.bus_register) &&
                     find(library, "dbus_connection_send_with_reply_and_block", calls.send_with_reply_and_block) &&
                     find(library, "dbus_connection_close", calls.close) &&
                     find(library, "dbus_connection_unref", calls.connection_unref) &&
                     find(library, "dbus_message_new_method_call", calls.new_method_call) &&
                     find(library, "dbus_message_append_args", calls.append_args) &&
                     find(library, "dbus_message_unref", calls.message_unref) &&
                     find(library, "dbus_message_iter_init", calls.iter_init) &&
                     find(library, "dbus_message_iter_get_arg_type", calls.iter_get_arg_type) &&
                     find(library, "dbus_message_iter_recurse", calls.iter_recurse) &&
                     find(library, "dbus_message_iter_get_basic", calls.iter_get_basic);
  // Kept loaded for the life of the process once found: libdbus is not made to be unloaded.
  if (!found) ::dlclose(library);
  return found ? &calls : nullptr;
}

// Any thread: libdbus's calls, loaded by the first caller (the main thread, before the sandbox, when
// it connects); nothing when this system has no libdbus.
const Libdbus* libdbus() noexcept {
  static const Libdbus* const loaded = load_libdbus();
  return loaded;
}

// Error: a DBusError freed when it goes.
class Error {
 public:
  explicit Error(const Libdbus& dbus) : dbus_(dbus) { dbus_.error_init(&error_); }
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;
  ~Error() { dbus_.error_free(&error_); }
  DBusError* get() { return &error_; }
  [[nodiscard]] std::string text() const {
    if (!dbus_.error_is_set(&error_)) return "no answer";
    return error_.message != nullptr ? error_.message : error_.name;
  }

 private:
  const Libdbus& dbus_;
  DBusError error_;
};

// Message: one reference to a message, dropped when it goes.
class Message {
 public:
  Message(const Libdbus& dbus, DBusMessage* message) : dbus_(&dbus), message_(message) {}
  Message(Message&& other) noexcept : dbus_(other.dbus_), message_(std::exchange(other.message_, nullptr)) {}
  Message& operator=(Message&&) = delete;
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;
  ~Message() {
    if (message_ != nullptr) dbus_->message_unref(message_);
  }
  explicit operator bool() const { return message_ != nullptr; }
  DBusMessage* get() const { return message_; }

 private:
  const Libdbus* dbus_;
  DBusMessage* message_;
};

// Sends `call` and waits for its reply; the reply, or the error's text.
std::expected<Message, std::string> call(const Libdbus& dbus, DBusConnection* bus, const Message& call) {
  Error error(dbus);
  Message reply(dbus, dbus.send_with_reply_and_block(bus, call.get(), BROKER_ANSWER_MS, error.get()));
  if (!reply) return std::unexpected(error.text());
  return reply;
}

// One of the broker's integer properties (it answers MaxRealtimePriority as int32 and RTTimeUSecMax as
// int64); nothing when it cannot be read.
std::optional<std::int64_t> property(const Libdbus& dbus, DBusConnection* bus, const char* name) {
  const Message get(dbus, dbus.new_method_call(BROKER_NAME, BROKER_PATH, PROPERTIES_INTERFACE, "Get"));
  if (!get) return std::nullopt;
  const char* interface = BROKER_INTERFACE;
  if (!dbus.append_args(get.get(), DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)) {
    return std::nullopt;
  }
  const auto reply = call(dbus, bus, get);
  if (!reply) return std::nullopt;
  DBusMessageIter outer;
  DBusMessageIter variant;
  if (!dbus.iter_init(reply->get(), &outer) || dbus.iter_get_arg_type(&outer) != DBUS_TYPE_VARIANT) {
    return std::nullopt;
  }
  dbus.iter_recurse(&outer, &variant);
  switch (dbus.iter_get_arg_type(&variant)) {
    case DBUS_TYPE_INT32: {
      dbus_int32_t value = 0;
      dbus.iter_get_basic(&variant, &value);
      return value;
    }
    case DBUS_TYPE_INT64: {
      dbus_int64_t value = 0;
      dbus.iter_get_basic(&variant, &value);
      return value;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

struct RealtimeBrokerConnection {
  const Libdbus* dbus = nullptr;
  DBusConnection* bus = nullptr;
  int highest = 0;               // MaxRealtimePriority
  std::int64_t rttime_most = 0;  // RTTimeUSecMax, µs
};

void CloseRealtimeBroker::operator()(RealtimeBrokerConnection* connection) const noexcept {
  if (connection == nullptr) return;
  if (connection->bus != nullptr) {
    connection->dbus->close(connection->bus);
    connection->dbus->connection_unref(connection->bus);
  }
  delete connection;
}

int highest_priority_of(const RealtimeBrokerConnection& broker) noexcept { return broker.highest; }

RealtimeBroker connect_realtime_broker() noexcept {
  const char* named = std::getenv(SYSTEM_BUS_VARIABLE);
  const bool given = named != nullptr && *named != '\0';
  // No bus to ask on: not worth loading libdbus for.
  if (!given && ::access(SYSTEM_BUS_SOCKET, F_OK) != 0) return {};
  const std::string address = given ? std::string(named) : std::string("unix:path=") + SYSTEM_BUS_SOCKET;
  const Libdbus* dbus = libdbus();
  if (dbus == nullptr) return {};
  Error error(*dbus);
  // Private: the connection is ours to close, and no one else's calls share it.
  DBusConnection* bus = dbus->open_private(address.c_str(), error.get());
  if (bus == nullptr) return {};
  RealtimeBroker broker(new (std::nothrow) RealtimeBrokerConnection{dbus, bus, 0, 0});
  if (!broker) {
    dbus->close(bus);
    dbus->connection_unref(bus);
    return {};
  }
  // A bus that goes away must not end the helper (libdbus's default for the system bus would).
  dbus->set_exit_on_disconnect(bus, FALSE);
  if (!dbus->bus_register(bus, error.get())) return {};
  const auto highest = property(*dbus, bus, "MaxRealtimePriority");
  const auto rttime = property(*dbus, bus, "RTTimeUSecMax");
  if (!highest || !rttime || *highest < 1 || *rttime < 1) return {};
  broker->highest = static_cast<int>(std::min<std::int64_t>(*highest, 99));
  broker->rttime_most = *rttime;
  return broker;
}

std::expected<int, std::string> ask_realtime_broker(RealtimeBrokerConnection& broker, int priority) {
  const Libdbus& dbus = *broker.dbus;
  // The broker grants only a process whose runaway real-time thread the kernel would stop in time.
  rlimit rttime{};
  if (::getrlimit(RLIMIT_RTTIME, &rttime) != 0) return std::unexpected("RLIMIT_RTTIME cannot be read");
  const auto most = static_cast<rlim_t>(broker.rttime_most);
  if (rttime.rlim_max == RLIM_INFINITY || rttime.rlim_max > most) {
    const rlimit lowered{std::min(rttime.rlim_cur, most), most};
    if (::setrlimit(RLIMIT_RTTIME, &lowered) != 0) return std::unexpected("RLIMIT_RTTIME cannot be lowered");
  }
  const int granted = std::min(priority, broker.highest);
  const Message make(dbus, dbus.new_method_call(BROKER_NAME, BROKER_PATH, BROKER_INTERFACE, "MakeThreadRealtimeWithPID"));
  if (!make) return std::unexpected("out of memory");
  const dbus_uint64_t process = static_cast<dbus_uint64_t>(::getpid());
  const dbus_uint64_t thread = static_cast<dbus_uint64_t>(::gettid());
  const dbus_uint32_t level = static_cast<dbus_uint32_t>(granted);
  if (!dbus.append_args(make.get(), DBUS_TYPE_UINT64, &process, DBUS_TYPE_UINT64, &thread, DBUS_TYPE_UINT32, &level,
                        DBUS_TYPE_INVALID)) {
    return std::unexpected("out of memory");
  }
  const auto reply = call(dbus, broker.bus, make);
  if (!reply) return std::unexpected(reply.error());
  return granted;
}

}  // namespace tidewell_vsthost::platform
