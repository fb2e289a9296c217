// The SDL backend's settings and input dialogs without a display: sliders by keys and mouse,
// the edit, the list, accepting and cancelling.
#include "platform/sdl/dialog_panel.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

int Measure(std::string_view utf8) {
  int n = 0;
  for (char c : utf8) n += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
  return n * 10;
}

DialogRequest VolumeRequest() {
  DialogRequest r;
  r.kind = DialogKind::kVolume;
  r.title_sjis = u8"ボリュームの設定";
  for (const char* label : {u8"ボイス", u8"効果音", u8"ＢＧＭ"}) {
    DialogSlider s;
    s.label_sjis = label;
    s.vertical = true;
    r.sliders.push_back(s);
  }
  return r;
}

TEST(DialogPanel, SlidersMoveByKeysAndMouseWithinTheirRange) {
  DialogRequest r = VolumeRequest();
  r.sliders[1].enabled = false;
  DialogValues v;
  v.sliders = {50, 60, 100};
  DialogPanel p(r, v, Measure, 14, 640, 480);
  EXPECT_LE(p.bounds().x + p.bounds().w, 640);
  EXPECT_EQ(p.focus(), 0);
  p.KeyDown(vk::kUp);
  p.KeyDown(vk::kPrior);  // a tenth of the range
  EXPECT_EQ(p.Values().sliders[0], 61);
  EXPECT_TRUE(p.TakeChanged());
  EXPECT_FALSE(p.TakeChanged());
  p.KeyDown(vk::kTab);  // the disabled slider is passed over
  EXPECT_EQ(p.focus(), 2);
  EXPECT_FALSE(p.KeyDown(vk::kUp).redraw);  // already at its maximum
  p.KeyDown(vk::kHome);
  EXPECT_EQ(p.Values().sliders[2], 0);
  // Vertical sliders are highest at the top: a press at the track's top end is 100.
  const MenuRect t = p.sliders()[0].track;
  p.MouseDown(t.x + t.w / 2, t.y);
  EXPECT_EQ(p.Values().sliders[0], 100);
  p.MouseMove(t.x + t.w / 2, t.y + t.h - 1);
  p.MouseUp(t.x + t.w / 2, t.y + t.h - 1);
  EXPECT_EQ(p.Values().sliders[0], 0);
  // The disabled one does not move, whatever is clicked.
  const MenuRect d = p.sliders()[1].track;
  p.MouseDown(d.x + d.w / 2, d.y);
  EXPECT_EQ(p.Values().sliders[1], 60);
  const PanelResult enter = p.KeyDown(vk::kReturn);
  EXPECT_TRUE(enter.done);
  EXPECT_EQ(enter.answer, DialogPanel::kAccept);
}

TEST(DialogPanel, TheEditTakesTextAndTheButtonsAcceptOrCancel) {
  DialogRequest r;
  r.kind = DialogKind::kInput;
  r.title_sjis = u8"文字列入力";
  r.message_sjis = u8"名前は？";
  r.ok_label_sjis = u8"決定";
  DialogValues v;
  v.text_sjis = u8"太";
  DialogPanel p(r, v, Measure, 14, 640, 480);
  p.TextInput(u8"郎x");
  p.KeyDown(vk::kBack);  // one character, whatever its length
  EXPECT_EQ(p.text(), u8"太郎");
  p.TextInput("\r");  // control characters are keys, not text
  EXPECT_EQ(p.Values().text_sjis, u8"太郎");
  EXPECT_EQ(p.KeyDown(vk::kEscape).answer, DialogPanel::kCancel);

  DialogRequest list;
  list.kind = DialogKind::kCdDrive;
  list.cancel_label_sjis = u8"ｷｬﾝｾﾙ";
  list.choices_sjis = {u8"デフォルト", "D:\\"};
  DialogPanel l(list, {}, Measure, 14, 640, 480);
  l.KeyDown(vk::kDown);
  EXPECT_EQ(l.choice(), 1);
  l.KeyDown(vk::kTab);
  l.KeyDown(vk::kRight);  // onto "ｷｬﾝｾﾙ"
  const PanelResult cancel = l.KeyDown(vk::kReturn);
  EXPECT_TRUE(cancel.done);
  EXPECT_EQ(cancel.answer, DialogPanel::kCancel);
}

}  // namespace
}  // namespace kv
