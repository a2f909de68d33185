// host/tap.js numbers the draw stream's commands from its own table (KRTap.OP) and the decoder reads
// them as stream::Op: a number changed on one side alone would decode every frame as another
// command. The page's table is read from a page with Mur3D, so what is compared is what runs.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "js/test_page.h"
#include "stream/op.h"
#include "val/read.h"

namespace {

struct NamedOp {
  const char* script_name;
  stream::Op op;
};

constexpr NamedOp kNamedOps[] = {
    {"frame", stream::Op::frame},
    {"begin", stream::Op::begin},
    {"air", stream::Op::air},
    {"dome", stream::Op::dome},
    {"still", stream::Op::still},
    {"lit", stream::Op::lit},
    {"moved", stream::Op::moved},
    {"through", stream::Op::through},
    {"fx", stream::Op::fx},
    {"shadows", stream::Op::shadows},
    {"shadowsOff", stream::Op::shadows_off},
    {"caster", stream::Op::caster},
    {"shadowsDone", stream::Op::shadows_done},
    {"bloom", stream::Op::bloom},
    {"grade", stream::Op::grade},
    {"ui", stream::Op::ui},
    {"mesh", stream::Op::mesh},
    {"free", stream::Op::free},
    {"picture", stream::Op::picture},
    {"unpicture", stream::Op::unpicture},
    {"unsupported", stream::Op::unsupported},
    {"overlay", stream::Op::overlay},
};

TEST(DrawStreamOps, TheCaptureScriptNumbersEveryCommandAsTheDecoderReadsIt) {
  const auto answer = test_page::ask_html("<script src=\"../mur3d.js\"></script>", "KRTap.OP");
  ASSERT_TRUE(answer) << answer.error();
  const auto table = val::parse(*answer);
  ASSERT_TRUE(table && table->as_object()) << *answer;
  EXPECT_EQ(table->as_object()->size(), std::size(kNamedOps)) << *answer;

  for (const NamedOp& named : kNamedOps) {
    SCOPED_TRACE(named.script_name);
    const val::JsonValue* number = table->get(named.script_name);
    ASSERT_TRUE(number && number->as_number());
    const auto decoded = stream::op_of(static_cast<std::uint32_t>(*number->as_number()));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, named.op);
  }
  EXPECT_FALSE(stream::op_of(std::size(kNamedOps) + 1).has_value());
}

}  // namespace
