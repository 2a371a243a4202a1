// The widgets whose owners show help or highlight a related control while the
// mouse is over them.

#include "WidgetTestUtils.h"

#include "widgets/ComboBoxWithValue.h"
#include "widgets/NumberEditors.h"
#include "widgets/RotarySliderTypeA.h"
#include "widgets/SVGButton.h"

using namespace widgettest;

TEST (MouseEnterExit, EveryWidgetReportsEnteringAndLeavingAndNothingWithoutACallback)
{
    // The widget, the component that receives the mouse, and its callback.
    struct Hovered
    {
        // Owns the widget, so it lives until the end of its loop pass.
        std::unique_ptr<juce::Component> widget;
        // Gets the synthetic enter and exit events; for the knob this is the inner slider, not the
        // widget itself.
        juce::Component* target = nullptr;
        // Points at the widget's onMouseEnterExit member so the loop can set the callback after
        // construction.
        std::function<void (bool)>* callback = nullptr;
    };

    const struct
    {
        const char* widget;
        std::function<Hovered()> make;
    } rows[] = {
        { "ComboBoxEx", []
          {
              auto box = std::make_unique<ComboBoxEx>();
              // The addresses are taken before the unique_ptr moves into Hovered; moving the
              // pointer does not move the object, so both stay valid.
              auto* callback = &box->onMouseEnterExit;
              auto* target = box.get();
              return Hovered { std::move (box), target, callback };
          } },
        { "TextEditorEx", []
          {
              auto editor = std::make_unique<TextEditorEx>();
              auto* callback = &editor->onMouseEnterExit;
              auto* target = editor.get();
              return Hovered { std::move (editor), target, callback };
          } },
        { "SVGButton", []
          {
              auto button = std::make_unique<SVGButton> ("e", nullptr, 0, juce::Colour (0x00000000),
                                                         juce::Colour (0x00000000), juce::Colours::white);
              auto* callback = &button->onMouseEnterExit;
              auto* target = button.get();
              return Hovered { std::move (button), target, callback };
          } },
        // The knob hears the mouse through its inner slider.
        { "RotarySliderTypeA", []
          {
              auto knob = std::make_unique<RotarySliderTypeA> ("t");
              knob->setSize (80, 100);
              auto* callback = &knob->onMouseEnterExit;
              auto* target = knob->getSlider();
              return Hovered { std::move (knob), target, callback };
          } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.widget);
        auto hovered = row.make();
        auto& target = *hovered.target;

        // The first enter and exit run with no callback set; a widget that called the empty
        // std::function would throw std::bad_function_call here.
        target.mouseEnter (mouseAt (target, 1, 1));
        target.mouseExit (mouseAt (target, 1, 1));

        std::vector<bool> seen;
        *hovered.callback = [&] (bool entered) { seen.push_back (entered); };
        target.mouseEnter (mouseAt (target, 1, 1));
        target.mouseExit (mouseAt (target, 1, 1));
        // The argument must be true on entering and false on leaving, in that order, with one call
        // each.
        EXPECT_EQ (seen, (std::vector<bool> { true, false }));
    }
}
