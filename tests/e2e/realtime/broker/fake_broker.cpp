// tidewell_fake_broker: a stand-in for the system's real-time broker, for the tests. It takes the
// broker's name on the bus at ADDRESS and answers as the broker does: its properties, and
// MakeThreadRealtimeWithPID, which it grants (SCHED_RR with reset-on-fork, at most MAX_PRIORITY, only
// to a process whose hard RLIMIT_RTTIME is at most RTTIME_MAX µs) or, with "refuse", denies. It prints
// "ready" once it holds the name, one line per request: "made TID PRIORITY" or "denied TID: why", and
// "gone TID" when the connection that asked for TID closes.
// Runs until killed or until its standard input ends.
//
//   tidewell_fake_broker ADDRESS MAX_PRIORITY RTTIME_MAX [refuse]

#include <dbus/dbus.h>
#include <poll.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "e2e/realtime/threads.hpp"

namespace {

constexpr const char* NAME = "org.freedesktop.RealtimeKit1";
constexpr const char* INTERFACE = "org.freedesktop.RealtimeKit1";

struct UnrefMessage {
  void operator()(DBusMessage* message) const noexcept { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, UnrefMessage>;

// Who asked for which thread.
std::vector<std::pair<std::string, dbus_uint64_t>> askers;

struct Settings {
  dbus_int32_t max_priority = 0;
  dbus_int64_t rttime_max = 0;
  bool refuse = false;
};

// The hard "Max realtime timeout" of `pid`, in µs; -1 for unlimited or unreadable.
long long hard_rttime(unsigned long long pid) {
  const std::string hard = realtime_test::limit_of(static_cast<pid_t>(pid), "Max realtime timeout").second;
  return hard.empty() || hard == "unlimited" ? -1 : std::atoll(hard.c_str());
}

void send(DBusConnection* bus, DBusMessage* message) {
  dbus_connection_send(bus, message, nullptr);
  dbus_connection_flush(bus);
}

void deny(DBusConnection* bus, DBusMessage* call, unsigned long long tid, const std::string& why) {
  const Message error(dbus_message_new_error(call, DBUS_ERROR_ACCESS_DENIED, why.c_str()));
  send(bus, error.get());
  std::printf("denied %llu: %s\n", tid, why.c_str());
  std::fflush(stdout);
}

void make_realtime(DBusConnection* bus, DBusMessage* call, const Settings& settings) {
  dbus_uint64_t pid = 0;
  dbus_uint64_t tid = 0;
  dbus_uint32_t priority = 0;
  if (!dbus_message_get_args(call, nullptr, DBUS_TYPE_UINT64, &pid, DBUS_TYPE_UINT64, &tid, DBUS_TYPE_UINT32, &priority,
                             DBUS_TYPE_INVALID)) {
    return deny(bus, call, 0, "bad arguments");
  }
  if (settings.refuse) return deny(bus, call, tid, "Operation not permitted");
  if (priority < 1 || priority > static_cast<dbus_uint32_t>(settings.max_priority)) {
    return deny(bus, call, tid, "priority " + std::to_string(priority) + " above the highest");
  }
  const long long rttime = hard_rttime(pid);
  if (rttime < 0 || rttime > settings.rttime_max) return deny(bus, call, tid, "RLIMIT_RTTIME not set low enough");
  const sched_param param{.sched_priority = static_cast<int>(priority)};
  if (::sched_setscheduler(static_cast<pid_t>(tid), SCHED_RR | SCHED_RESET_ON_FORK, &param) != 0) {
    return deny(bus, call, tid, std::strerror(errno));
  }
  // Told when the asker's connection closes: the rule is in place (the bus has answered) before the
  // asker gets its reply and can close.
  const std::string rule = std::string("type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged',arg0='") +
                           dbus_message_get_sender(call) + "'";
  dbus_bus_add_match(bus, rule.c_str(), nullptr);
  askers.emplace_back(dbus_message_get_sender(call), tid);
  const Message reply(dbus_message_new_method_return(call));
  send(bus, reply.get());
  std::printf("made %llu %u\n", static_cast<unsigned long long>(tid), priority);
  std::fflush(stdout);
}

void name_changed(DBusMessage* signal) {
  const char* name = nullptr;
  const char* old_owner = nullptr;
  const char* new_owner = nullptr;
  if (!dbus_message_get_args(signal, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &old_owner, DBUS_TYPE_STRING,
                             &new_owner, DBUS_TYPE_INVALID) || *new_owner != '\0') {
    return;
  }
  for (const auto& [asker, tid] : askers) {
    if (asker == name) std::printf("gone %llu\n", static_cast<unsigned long long>(tid));
  }
  std::fflush(stdout);
}

void get_property(DBusConnection* bus, DBusMessage* call, const Settings& settings) {
  const char* interface = nullptr;
  const char* name = nullptr;
  if (!dbus_message_get_args(call, nullptr, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)) {
    return;
  }
  const Message reply(dbus_message_new_method_return(call));
  DBusMessageIter outer;
  DBusMessageIter variant;
  dbus_message_iter_init_append(reply.get(), &outer);
  if (std::strcmp(name, "RTTimeUSecMax") == 0) {
    dbus_message_iter_open_container(&outer, DBUS_TYPE_VARIANT, DBUS_TYPE_INT64_AS_STRING, &variant);
    dbus_message_iter_append_basic(&variant, DBUS_TYPE_INT64, &settings.rttime_max);
  } else if (std::strcmp(name, "MaxRealtimePriority") == 0) {
    dbus_message_iter_open_container(&outer, DBUS_TYPE_VARIANT, DBUS_TYPE_INT32_AS_STRING, &variant);
    dbus_message_iter_append_basic(&variant, DBUS_TYPE_INT32, &settings.max_priority);
  } else {
    const Message error(dbus_message_new_error(call, DBUS_ERROR_UNKNOWN_PROPERTY, name));
    return send(bus, error.get());
  }
  dbus_message_iter_close_container(&outer, &variant);
  send(bus, reply.get());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: tidewell_fake_broker ADDRESS MAX_PRIORITY RTTIME_MAX [refuse]\n", stderr);
    return 2;
  }
  const Settings settings{std::atoi(argv[2]), std::atoll(argv[3]), argc > 4 && std::strcmp(argv[4], "refuse") == 0};
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* bus = dbus_connection_open_private(argv[1], &error);
  if (bus == nullptr || !dbus_bus_register(bus, &error) ||
      dbus_bus_request_name(bus, NAME, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
    std::fprintf(stderr, "tidewell_fake_broker: %s\n", dbus_error_is_set(&error) ? error.message : "no name");
    return 1;
  }
  std::puts("ready");
  std::fflush(stdout);
  for (;;) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (::poll(&in, 1, 0) == 1) {
      char byte = 0;
      if (::read(STDIN_FILENO, &byte, 1) <= 0) break;
    }
    if (!dbus_connection_read_write(bus, 100)) break;
    while (DBusMessage* raw = dbus_connection_pop_message(bus)) {
      const Message message(raw);
      if (dbus_message_is_method_call(raw, INTERFACE, "MakeThreadRealtimeWithPID")) {
        make_realtime(bus, raw, settings);
      } else if (dbus_message_is_method_call(raw, DBUS_INTERFACE_PROPERTIES, "Get")) {
        get_property(bus, raw, settings);
      } else if (dbus_message_is_signal(raw, DBUS_INTERFACE_DBUS, "NameOwnerChanged")) {
        name_changed(raw);
      }
    }
  }
  dbus_connection_close(bus);
  dbus_connection_unref(bus);
  return 0;
}
