/*
 * Runs one helper process and talks to it in tagged frames over its pipes. launch spawns it and
 * reads its first frame; ordinary requests then go through exchange, one reply for one request,
 * while blocks go through send_block and receive_block, where several may wait in in_flight_ and
 * are answered in the order sent. A failure that breaks the conversation passes through end_with,
 * which drops the child and keeps the reason in ended_ for later calls to return. A bad request,
 * or a request the helper refuses, leaves the child running.
 */
#include "tidewell/client/helper.hpp"

#include <algorithm>
#include <utility>

#include "running.hpp"
#include "realtime_env.hpp"
#include "helper_environment.hpp"
#include "proto/changed_block.hpp"
#include "proto/commands.hpp"
#include "proto/deadlines.hpp"
#include "proto/frame.hpp"
#include "proto/piece_points.hpp"
#include "proto/limits.hpp"
#include "tidewell/client/locate.hpp"

namespace tidewell_vsthost::client {

// The defaults respect what the helper promises (proto/deadlines.hpp).
static_assert(MAIN_THREAD_REQUEST_DEADLINE > proto::MAIN_THREAD_ANSWER,
              "the helper answers a main-thread request by itself first");
static_assert(EXIT_DEADLINE < proto::END_GRACE, "a helper stuck in its end's grace is ended, not waited for");

namespace {

Failure failure(Failure::Kind kind, std::string message, std::optional<int> status = std::nullopt) {
  return Failure{kind, std::move(message), status};
}

Failure stopped_answering() { return failure(Failure::Kind::stopped_answering, "it stopped answering"); }

Failure garbled() { return failure(Failure::Kind::garbled, "it answered with something that isn't the reply"); }

// What a helper that ended by itself without being asked to says about itself.
Failure failure_of(const Ending& ending) {
  switch (ending.how) {
    case Ending::How::signaled:
      return failure(Failure::Kind::crashed, ending.text());
    case Ending::How::exited:
      return failure(Failure::Kind::exited, ending.text(), ending.code);
    case Ending::How::unknown:
      break;
  }
  // Reported as exited but without a status, which is how close() knows to return a failure
  // instead of a number.
  return failure(Failure::Kind::exited, ending.text());
}

// Why a request finds no helper: why it went, or that none was started.
Failure gone(const std::optional<Failure>& ended) {
  return ended.value_or(failure(Failure::Kind::not_started, "no helper is running"));
}

// A request with channels of different lengths.
std::optional<Failure> unequal(std::size_t left, std::size_t right) {
  if (left == right) return std::nullopt;
  return failure(Failure::Kind::bad_request, "the channels differ in length (" + std::to_string(left) + " and " +
                                                 std::to_string(right) + " samples)");
}

std::string payload_text(const proto::Payload& payload) {
  const auto bytes = payload.bytes();
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

Helper::Helper(std::string bundle, std::string class_id, Options options)
    : bundle_(std::move(bundle)), class_id_(std::move(class_id)), options_(std::move(options)) {}

// The moved-from Helper is left without running_, so the close() in its destructor finds no child
// to end.
Helper::Helper(Helper&&) noexcept = default;

// Not defaulted: a defaulted assignment would kill our running child (~Running) where the destructor
// closes it and lets it exit. So this Helper ends as its destructor ends it, and the move constructor
// takes over every member of `other`, none of them listed by hand. (Helper is never a base class.)
Helper& Helper::operator=(Helper&& other) noexcept {
  // Moving onto itself would destroy the very object the constructor then reads from.
  if (this != &other) {
    std::destroy_at(this);
    std::construct_at(this, std::move(other));
  }
  return *this;
}

// Can block for about exit_deadline while the child exits by itself; after that, end_with kills
// it.
Helper::~Helper() { static_cast<void>(close()); }

bool Helper::running() const noexcept { return running_ != nullptr; }

pid_t Helper::pid() const noexcept { return running_ ? running_->process.pid() : -1; }

std::string Helper::sandbox_walls() const { return running_ ? running_->errors.walls() : std::string(); }

Result<Helper> Helper::start(std::string bundle, std::string class_id, Options options) {
  Helper helper(std::move(bundle), std::move(class_id), std::move(options));
  // Each failing path of launch leaves running_ empty, so the Helper dropped here has no child to
  // wait for.
  if (auto launched = helper.launch(); !launched) return std::unexpected(std::move(launched.error()));
  return helper;
}

// The one way a running child is given up: the process goes, the blocks in flight lose their
// replies, and the reason stays in ended_, where gone() finds it for the next request.
Failure Helper::end_with(Failure why) {
  running_.reset();  // kills and reaps what is still running
  in_flight_.clear();
  ended_ = why;
  return why;
}

Failure Helper::end_after_output_ended() {
  // A helper whose pipes close is on its way out; how it ends is what the parent is told.
  const std::optional<Ending> ending = running_->process.wait_until(after(options_.exit_deadline));
  // The pipes can close while the process lives on. If it is still there at the deadline, it
  // counts as having stopped answering and end_with kills it.
  return end_with(ending ? failure_of(*ending) : stopped_answering());
}

Failure Helper::link_failure(LinkOutcome outcome, bool sending) {
  switch (outcome) {
    case LinkOutcome::ended:
      return end_after_output_ended();
    case LinkOutcome::deadline:
      return end_with(stopped_answering());
    case LinkOutcome::too_large:
      // The only outcome here that leaves the child and the blocks in flight as they were: the
      // fault is in our request, not in the helper. An oversized reply, by contrast, ends the
      // helper.
      if (sending) return failure(Failure::Kind::bad_request, "the request is too large to send");
      return end_with(garbled());
    case LinkOutcome::ok:
      break;
  }
  return end_with(garbled());  // not reached: ok is no failure
}

Result<> Helper::launch() {
  // Clears what belongs to the previous child, so that restart can come through here too. cookie_
  // goes on counting, and last_state_ is kept because restart sends it to the new helper.
  running_.reset();
  in_flight_.clear();
  input_closed_ = false;
  ended_.reset();
  changed_ = false;
  const auto program = find_helper(options_.helper);
  if (!program) {
    // Before the spawn there is no child for end_with to drop, so these early failures set ended_
    // themselves; later requests then return the same reason.
    ended_ = program.error();
    return std::unexpected(program.error());
  }
  // The clamped value is both passed to the helper and kept in Running, where check_block and
  // process read it, so the two sides agree on the longest block.
  const std::uint32_t max_block = std::clamp(options_.max_block, proto::MIN_BLOCK, proto::MAX_BLOCK);
  // Its errors through a pipe of ours, never our own descriptor (see Options::errors).
  SpawnPlan plan;
  plan.errors = options_.errors == HelperErrors::inherit ? Stdio::pipe : Stdio::null;
  if (auto environment = helper_environment(options_.sandbox, options_.editor, plan); !environment) {
    ended_ = failure(Failure::Kind::not_started, environment.error());
    return std::unexpected(*ended_);
  }
  const auto realtime = realtime_environment(options_.realtime);
  if (!realtime) {
    ended_ = failure(Failure::Kind::not_started, realtime.error());
    return std::unexpected(*ended_);
  }
  plan.environment.push_back(*realtime);
  auto process = Process::spawn(
      *program, {std::string(proto::COMMAND_RUN), bundle_, class_id_, std::to_string(options_.rate), std::to_string(max_block)}, plan);
  if (!process) {
    ended_ = failure(Failure::Kind::not_started, "couldn't start " + program->string() + ": " + process.error());
    return std::unexpected(*ended_);
  }
  // The pipe ends must be taken out before the process itself is moved into Running below.
  Link link(std::move(process->input()), std::move(process->output()));
  running_ = std::make_unique<Running>(std::move(*process), std::move(link), max_block);

  // The first frame comes without a request and must be READY or ERROR. It is read directly, not
  // through await_reply, so a change notice in its place counts as garbled.
  if (const auto outcome = running_->link.receive(after(options_.start_deadline)); outcome != LinkOutcome::ok) {
    return std::unexpected(link_failure(outcome, false));
  }
  const proto::Payload& first = running_->link.payload();
  if (running_->link.tag() == proto::reply::ERROR) {
    // It said why and exits with status 1: wait for that status, so the parent gets both.
    std::string reason = payload_text(first);
    // The reason is already copied out of the link's payload, which goes with running_ in end_with
    // below. The status stays empty when the helper ends by a signal or is still running at the
    // deadline.
    running_->link.close_input();
    const std::optional<Ending> ending = running_->process.wait_until(after(options_.exit_deadline));
    std::optional<int> status;
    if (ending && ending->how == Ending::How::exited) status = ending->code;
    return std::unexpected(end_with(failure(Failure::Kind::refused, std::move(reason), status)));
  }
  const auto ready = proto::ready_of(first.bytes());
  if (running_->link.tag() != proto::reply::READY || !ready) return std::unexpected(end_with(garbled()));
  ready_ = Ready{ready->latency, std::string(ready->name)};
  return {};
}

Result<> Helper::send_request(std::uint8_t tag, std::span<const std::uint8_t> payload,
                              std::chrono::milliseconds deadline) {
  if (!running_) return std::unexpected(gone(ended_));
  if (const auto outcome = running_->link.send(tag, payload, after(deadline)); outcome != LinkOutcome::ok) {
    return std::unexpected(link_failure(outcome, true));
  }
  return {};
}

Result<> Helper::await_reply(std::uint8_t reply, std::chrono::milliseconds deadline) {
  // One deadline covers the whole wait: change notices that arrive ahead of the reply use up its
  // time and do not renew it.
  const Deadline until = after(deadline);
  for (;;) {
    if (const auto outcome = running_->link.receive(until); outcome != LinkOutcome::ok) {
      return std::unexpected(link_failure(outcome, false));
    }
    const std::uint8_t got = running_->link.tag();
    const proto::Payload& answer = running_->link.payload();
    // Only an empty notice is taken as one; a notice carrying bytes falls through to the end of
    // the loop and ends the helper as garbled.
    if (got == proto::reply::CHANGE_NOTICE && answer.size() == 0) {
      note_change();
      continue;
    }
    if (got == reply) return {};
    // A refusal answers this request only. The helper keeps running and the next reply can be read
    // as usual.
    if (got == proto::reply::ERROR) return std::unexpected(failure(Failure::Kind::refused, payload_text(answer)));
    return std::unexpected(end_with(garbled()));
  }
}

Result<> Helper::exchange(std::uint8_t tag, std::span<const std::uint8_t> payload, std::chrono::milliseconds deadline,
                          std::uint8_t reply) {
  // With a block's reply still to come, await_reply would meet that reply's tag instead of the one
  // it wants and end the helper as garbled. Refusing here leaves the waiting blocks intact.
  if (!in_flight_.empty()) {
    return std::unexpected(failure(Failure::Kind::bad_request, "blocks sent are still waiting for their replies"));
  }
  if (auto sent = send_request(tag, payload, deadline); !sent) return sent;
  return await_reply(reply, deadline);
}

void Helper::note_change() {
  // Set before the callback, so take_change_notice already returns true inside it. The callback
  // runs on the calling thread in the middle of a reply, while running_ is in use, so it must not
  // close or restart this Helper.
  changed_ = true;
  if (options_.on_change) options_.on_change();
}

// Reads and clears in one step; several notices since the last call count as one.
bool Helper::take_change_notice() noexcept { return std::exchange(changed_, false); }

// Works in place, one piece at a time, each answered before the next is sent. If a piece fails,
// the ones before it already hold processed samples and the rest keep their input. Empty channels
// succeed without a helper.
Result<> Helper::process(std::span<float> left, std::span<float> right) {
  if (auto why = unequal(left.size(), right.size())) return std::unexpected(std::move(*why));
  for (std::size_t at = 0; at < left.size();) {
    // With a max_block of 512, 1200 samples go as pieces of 512, 512 and 176. Without a helper the
    // fallback only gives a piece size, and send_block then returns why there is none.
    const std::size_t piece = std::min<std::size_t>(left.size() - at, running_ ? running_->max_block : proto::MAX_BLOCK);
    const auto l = left.subspan(at, piece);
    const auto r = right.subspan(at, piece);
    if (auto sent = send_block(l, r); !sent) return sent;
    const auto processed = receive_block();
    if (!processed) return std::unexpected(std::move(processed.error()));
    std::copy(processed->left.begin(), processed->left.end(), l.begin());
    std::copy(processed->right.begin(), processed->right.end(), r.begin());
    at += piece;
  }
  return {};
}

Result<std::vector<OutputValue>> Helper::process(std::span<float> left, std::span<float> right,
                                                 std::span<const Point> changes) {
  if (auto why = unequal(left.size(), right.size())) return std::unexpected(std::move(*why));
  for (const Point& point : changes) {
    // Offsets count from the start of the whole span, not of a piece. With no samples, any change
    // is refused, since even offset 0 is outside. All points are checked before the first piece is
    // sent.
    if (point.offset >= left.size()) {
      return std::unexpected(failure(Failure::Kind::bad_request, "a change at sample " + std::to_string(point.offset) +
                                                                     " falls outside the " + std::to_string(left.size()) +
                                                                     " samples"));
    }
  }
  // Grouped by id, each id's points kept in the order given, as piece_points takes them.
  // (A plain sort over the indices: the stable one's temporary buffer is deprecated in some libraries.)
  std::vector<std::size_t> order(changes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Comparing indices on equal ids makes the result the same as a stable sort: ids 7, 3, 7 give
  // the order 1, 0, 2, so the two points of id 7 stay as given.
  std::sort(order.begin(), order.end(), [&changes](std::size_t a, std::size_t b) {
    return changes[a].id != changes[b].id ? changes[a].id < changes[b].id : a < b;
  });
  std::vector<Point> grouped;
  grouped.reserve(changes.size());
  for (const std::size_t i : order) grouped.push_back(changes[i]);
  std::vector<OutputValue> outputs;
  std::vector<Point> piece_changes;
  for (std::size_t at = 0; at < left.size();) {
    const std::size_t piece = std::min<std::size_t>(left.size() - at, running_ ? running_->max_block : proto::MAX_BLOCK);
    piece_changes.clear();
    proto::piece_points(grouped, at, piece, piece_changes);
    const auto l = left.subspan(at, piece);
    const auto r = right.subspan(at, piece);
    if (auto sent = send_block(l, r, piece_changes); !sent) return std::unexpected(std::move(sent.error()));
    const auto processed = receive_block();
    if (!processed) return std::unexpected(std::move(processed.error()));
    std::copy(processed->left.begin(), processed->left.end(), l.begin());
    std::copy(processed->right.begin(), processed->right.end(), r.begin());
    for (const OutputValue& value : processed->outputs) {
      // One entry for each id, holding the latest piece's value: 0.2 from the first piece and 0.7
      // from the second leave 0.7. Entries stay in the order the ids first appeared.
      const auto known = std::find_if(outputs.begin(), outputs.end(), [&](const OutputValue& o) { return o.id == value.id; });
      if (known != outputs.end()) {
        known->value = value.value;
      } else {
        outputs.push_back(value);
      }
    }
    at += piece;
  }
  return outputs;
}

Result<> Helper::check_block(std::size_t left, std::size_t right) const {
  if (!running_) return std::unexpected(gone(ended_));
  // Checked before a cookie is taken or the request buffer is written, so a refused block changes
  // nothing. Two empty channels pass.
  if (left != right || left > running_->max_block) {
    return std::unexpected(failure(Failure::Kind::bad_request, "a block needs two channels of the same length, at most " +
                                                                   std::to_string(running_->max_block) + " samples"));
  }
  return {};
}

Result<> Helper::send_block(std::span<const float> left, std::span<const float> right) {
  if (auto fits = check_block(left.size(), right.size()); !fits) return fits;
  // The reply must carry the same number back; receive_block takes any other as garbled.
  const std::uint32_t cookie = ++cookie_;
  // Once the input is closed there is nothing to encode for: send_encoded only puts the block in
  // line.
  if (!input_closed_) proto::write_block(running_->request, cookie, left, right);
  return send_encoded(proto::request::BLOCK, left.size(), cookie);
}

// Even with no changes, this sends a CHANGED_BLOCK and so expects the reply of that kind, which
// carries output values.
Result<> Helper::send_block(std::span<const float> left, std::span<const float> right, std::span<const Point> changes) {
  if (auto fits = check_block(left.size(), right.size()); !fits) return fits;
  const std::uint32_t cookie = ++cookie_;
  if (!input_closed_) proto::write_changed_block(running_->request, cookie, left, right, changes);
  return send_encoded(proto::request::CHANGED_BLOCK, left.size(), cookie);
}

// Success means the block is in line for a reply, not that the helper has received it.
Result<> Helper::send_encoded(std::uint8_t tag, std::size_t samples, std::uint32_t cookie) {
  if (!input_closed_) {
    const LinkOutcome outcome = running_->link.send(tag, running_->request, after(options_.block_deadline));
    if (outcome == LinkOutcome::ended && !in_flight_.empty()) {
      // It stopped reading while working on a block sent earlier: the replies it wrote before that
      // are still to be read, and the first block without one is the block it ended on. So this
      // block waits in line too, and receive_block says what happened when its turn comes.
      running_->link.close_input();
      // From here on sends only queue, until launch clears this for a new helper.
      input_closed_ = true;
    } else if (outcome != LinkOutcome::ok) {
      // Reached for a helper that ended with no earlier block in flight, when there is no reply
      // left to read and its end can be told at once, and for the other failures.
      return std::unexpected(link_failure(outcome, true));
    }
  }
  in_flight_.push_back({cookie, samples, tag == proto::request::CHANGED_BLOCK});
  return {};
}

// The channels returned point into the link's payload, so they must be used or copied before the
// next reply is read or the helper ends; process copies each piece out before sending the next.
Result<BlockView> Helper::receive_block() {
  if (!running_) return std::unexpected(gone(ended_));
  if (in_flight_.empty()) return std::unexpected(failure(Failure::Kind::bad_request, "no block is waiting for its reply"));
  // Copied, because the entry is removed before the wait. A block the helper refuses has then left
  // the line too, and the next reply is matched with the next block.
  const InFlight expected = in_flight_.front();
  in_flight_.pop_front();
  const std::uint8_t reply = expected.with_changes ? proto::reply::CHANGED_BLOCK : proto::reply::BLOCK;
  if (auto replied = await_reply(reply, options_.block_deadline); !replied) {
    return std::unexpected(std::move(replied.error()));
  }
  BlockView view;
  proto::Payload& payload = running_->link.payload();
  running_->outputs.clear();
  if (expected.with_changes) {
    const auto block = proto::changed_reply_of(payload);
    // A reply that cannot be read, belongs to another block or has another length ends the helper.
    // The length check also matters to process, which copies the reply into a piece of the size it
    // sent.
    if (!block || block->cookie != expected.cookie || block->left.size() != expected.samples) {
      return std::unexpected(end_with(garbled()));
    }
    for (std::size_t i = 0; i < block->output_count(); ++i) running_->outputs.push_back(block->output(i));
    view = BlockView{block->left, block->right, running_->outputs};
  } else {
    const auto block = proto::block_of(payload);
    if (!block || block->cookie != expected.cookie || block->left.size() != expected.samples) {
      return std::unexpected(end_with(garbled()));
    }
    view = BlockView{block->left, block->right, {}};
  }
  // The helper writes a change notice right after the block reply that follows an edit; a notice
  // read here lands in the link's buffer, never in the payload the views point into.
  while (running_->link.take_waiting_notice()) note_change();
  return view;
}

Result<State> Helper::state() {
  if (auto replied = exchange(proto::request::STATE, {}, options_.state_deadline, proto::reply::STATE); !replied) {
    return std::unexpected(std::move(replied.error()));
  }
  const auto bytes = running_->link.payload().bytes();
  State fetched(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  // Kept for restart, which gives the newest state fetched or accepted to the new helper.
  last_state_ = fetched;
  return fetched;
}

Result<> Helper::set_state(const State& state) {
  // Checked before looking for a helper, so an oversized state is a bad request even when none is
  // running.
  if (state.bytes().size() > proto::MAX_FRAME) {
    return std::unexpected(failure(Failure::Kind::bad_request, "the state is too large to send (" +
                                                                   std::to_string(state.bytes().size()) +
                                                                   " bytes; the most is " + std::string(proto::MAX_FRAME_TEXT) + ")"));
  }
  if (auto replied = exchange(proto::request::SET_STATE, state.bytes(), options_.state_deadline, proto::reply::DONE);
      !replied) {
    return replied;
  }
  // Recorded only after the helper answered DONE; a state it refused never replaces the one
  // restart would send.
  last_state_ = state;
  return {};
}

Result<> Helper::open_editor() {
  return exchange(proto::request::OPEN_EDITOR, {}, options_.editor_deadline, proto::reply::DONE);
}

Result<> Helper::hide_editor() {
  return exchange(proto::request::HIDE_EDITOR, {}, options_.editor_deadline, proto::reply::DONE);
}

Result<> Helper::restart() {
  // The result doesn't matter here: a helper that crashed, hung or was never started is replaced
  // all the same.
  static_cast<void>(close());
  if (auto launched = launch(); !launched) return launched;
  // If the new helper refuses the state, that failure is returned but the helper stays running.
  if (last_state_) return set_state(*last_state_);
  return {};
}

Result<int> Helper::close() {
  // A second close finds no child and returns the reason kept from the first.
  if (!running_) return std::unexpected(gone(ended_));
  const Deadline until = after(options_.exit_deadline);
  running_->link.close_input();
  // A helper blocked on writing to a full pipe could not reach its exit, so its output is read and
  // dropped before the wait. Both steps share one deadline.
  running_->link.drop_output_until_end(until);
  const std::optional<Ending> ending = running_->process.wait_until(until);
  if (!ending) return std::unexpected(end_with(stopped_answering()));
  const Failure how = end_with(failure_of(*ending));
  // Any status of a normal exit is returned as the value, so 3 comes back as 3 and not as a
  // failure; a signal or an unknown ending is a failure.
  if (how.kind != Failure::Kind::exited || !how.exit_status) return std::unexpected(how);
  return *how.exit_status;
}

}  // namespace tidewell_vsthost::client
