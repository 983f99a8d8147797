// `tidewell render IN OUT`: one file through the effect.

#include <cstdio>

#include "tidewell/client/helper.hpp"
#include "tools/common/complain.hpp"
#include "tools/common/interrupt.hpp"
#include "tools/common/text.hpp"
#include "tools/render/file_job.hpp"
#include "tools/render/render_command.hpp"

namespace tidewell_vsthost::tools {

// The input is opened first because its rate decides how the helper is started. Each later step
// needs the one before: the plan asks the running helper, and the job uses both.
int render_single(const RenderContext& context) {
  const RenderArgs& args = context.args;
  auto job = prepare(args.in, args.out);
  if (!job) {
    complain(job.error());
    return 1;
  }
  const int rate = job->in.rate();
  auto helper = context.start_helper(rate);
  if (!helper) {
    complain(helper.error());
    return 1;
  }
  const auto plan = context.plan(*helper);
  if (!plan) {
    complain(plan.error());
    return 1;
  }

  // Plan times are still in seconds and become samples at this file's rate: 2.5 s at 48000 Hz is
  // sample 120000.
  const auto rendered = run_job(*helper, *job, context.settings(rate), changes_at(*plan, rate),
                                job->in.path().filename().string(), args.quiet);
  if (!rendered) {
    complain(args.in + ": " + failure_text(rendered.error(), rate) + "; " + args.out + " was not written");
    // An interrupted render reports the signal in its exit status instead of the plain 1.
    return rendered.error().interrupted ? interrupted_status() : 1;
  }
  if (!args.quiet) {
    // The cast keeps fractions of a second: 72000 frames at 48000 Hz are 1.5 s, not 1.
    std::printf("%s: %s through %s, peak %s in, %s out\n", args.out.c_str(),
                time_text(static_cast<double>(rendered->frames_out) / rate).c_str(), helper->ready().name.c_str(),
                level_text(rendered->peak_in).c_str(), level_text(rendered->peak_out).c_str());
  }
  return 0;
}

}  // namespace tidewell_vsthost::tools
