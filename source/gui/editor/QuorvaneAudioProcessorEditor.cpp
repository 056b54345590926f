#include "gui/editor/QuorvaneAudioProcessorEditor.h"

#include "BinaryData.h"
#include "gui/toolkit/EmbeddedFont.h"
#include "gui/toolkit/GuiScale.h"
#include "gui/toolkit/TavrinSlider.h"
#include "parameters/EditorChange.h"
#include "parameters/VocabularyTables.h"
#include "gui/presets/PresetOverwriteQuestion.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <algorithm>

namespace
{
// The editor's height on opening as a share of the display's height, and the
// height that goes with a width.
constexpr double openingHeightShare = 0.7;
constexpr double heightPerWidth = 0.596685;
constexpr double fixedAspectRatio = 1.686;
constexpr int minimumWidth = 600, minimumHeight = 350;

// Without any display (a headless scanner or render server) the editor is
// sized as on a common 1600 × 1000 one: it opens at 1173 × 700.
const juce::Rectangle<int> areaWithoutDisplay { 0, 0, 1600, 1000 };

// The parameter each shape menu sets, and the divisor that makes its menu
// index a normalised value.
const char* const lfoShapeIds[] = { "LFO1WAVETYPE", "LFO2WAVETYPE", "LFO3WAVETYPE" };
const char* const envelopeShapeIds[] = { "ADSR1SHAPE", "FILTERADSRSHAPE", "ADSR3SHAPE" };

// Curve menus have more cells than curves: a cell past the last curve only closes the menu.
constexpr int lastCurveShape = (int) maxCurveShapeIndex;
} // namespace

// The processor's factory for its editor lives here, so that the engine never
// includes editor code.
juce::AudioProcessorEditor* QuorvaneAudioProcessor::createEditor()
{
    return new QuorvaneAudioProcessorEditor (*this);
}

QuorvaneAudioProcessorEditor::QuorvaneAudioProcessorEditor (QuorvaneAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      backgroundDrawable (juce::Drawable::createFromImageData (BinaryData::EditorBackground_svg,
                                                                (size_t) BinaryData::EditorBackground_svgSize)),
      backgroundComponent (std::make_unique<BackgroundDrawableComponent> (backgroundDrawable.get())),
      dragAndDropManager (p),
      audioProcessor (p),
      presetsWindow (p),
      leftSection (globalSizer, p.parameters, p, dragAndDropManager, *this),
      rightSection (globalSizer, p.parameters, p, dragAndDropManager, *this),
      voiceVarWindow (p.voiceVarParameters, p.varPresetManager, dragAndDropManager, *this,
                      p.parameters)
{
    // Children read the unit of this editor from their first layout on, also
    // those laid out before the editor's own first pass.
    const auto display = parentMonitorArea();
    const auto openingHeight = openingHeightShare * display.getHeight();
    const auto openingWidth = (int) (openingHeight / heightPerWidth);
    editorScale = EditorScale::forWidth (openingWidth, displayDpiForEditor (*this));

    backgroundComponent->setOpaque (true);
    buildShapeMenus();

    // Children find the look through the editor too: the default may belong to
    // another plug-in of the process.
    setLookAndFeel (basicLaf.get());

    // The matrix page lists the stored connections.
    {
        const std::scoped_lock lock (p.matrixMutex);
        p.modMatrixInterface.onMatrixChanged();
    }

    // Hears the mouse events of all its components; a desktop-wide listener
    // would make the framework ask the display for the pointer ten times a
    // second for as long as the editor is open.
    addMouseListener (this, true);

    setResizeLimits (minimumWidth, minimumHeight, display.getWidth(), (int) (display.getWidth() * heightPerWidth));
    getConstrainer()->setFixedAspectRatio (fixedAspectRatio);
    forceLayout = true;
    setSize (openingWidth, (int) openingHeight);
    updateGlobalSizer();

    backgroundComponent->setBounds (getLocalBounds());
    addAndMakeVisible (*backgroundComponent, 0);
    backgroundComponent->bufferOnScreen();
    // The scope repaints many times a second: it draws its own copy of the
    // picture beneath it instead of having it copied under each repaint.
    rightSection.scope.getView().setDrawsWhatLiesBeneath (true);
    backgroundComponent->leaveOut (rightSection.scope.getView());
    backgroundComponent->setPaintingIsUnclipped (true);
    addAndMakeVisible (leftSection);
    addAndMakeVisible (rightSection);
    addChildComponent (creditsComponent);
    addChildComponent (voiceVarWindow);

    installSectionHooks();
    lastConsoleWrites = audioProcessor.lastChange.load().writes - 1;
    consoleTick = editorClock.add ([this]
    {
        // The processor's own request timer slows down while nothing comes;
        // what the editor is asked to show is taken at its own pace.
        audioProcessor.messageThreadRequests.runPending();
        audioProcessor.refreshModulationDisplay();
        if (++ticksSinceConsole >= consoleTicks)
        {
            ticksSinceConsole = 0;
            pollConsole();
        }
    });
    audioProcessor.editorOpened();
    editorClock.followFramesOf (this);

    lineComponent.setBounds (getLocalBounds());
    addChildComponent (lineComponent);
    addChildComponent (shadowBackground);
    addChildComponent (presetsWindow);
    installBrowserHooks();
    addChildComponent (alertWindow);
    connectOverwriteQuestion (alertWindow, rightSection.mainPresetBar, presetsWindow, voiceVarWindow.presetBar);

    leftSection.leftTopSection.settingsPanel.versionLabel.setText ("VERSION " + juce::String (audioProcessor.pluginVersion),
                                                                   juce::dontSendNotification);
    installProcessorHooks();

    for (auto& menu : lfoMenus)
        addChildComponent (*menu);
    lfoMenus[0]->setOpaque (true);
    for (auto& menu : adsrMenus)
        addChildComponent (*menu);

    addChildComponent (resizingAnimation);

    setResizable (true, true);
    setScaleFactor (1.0f);
    forceLayout = true;
    resized();

    // A button still held from the click that opened the window must not
    // keep the first layout that follows from happening.
    forceLayout = true;
}

QuorvaneAudioProcessorEditor::~QuorvaneAudioProcessorEditor()
{
    rightClickComponent.reset();
    removeMouseListener (this);
    removeProcessorHooks();
    audioProcessor.editorClosed();
    editorClock.remove (consoleTick);
    editorClock.followFramesOf (nullptr);
    setLookAndFeel (nullptr);
}

void QuorvaneAudioProcessorEditor::buildShapeMenus()
{
    for (size_t i = 0; i < lfoMenus.size(); ++i)
        lfoMenus[i] = std::make_unique<LfoMenuPanel> ([this, i] (int shape)
        {
            hideShapeMenu (*lfoMenus[i]);
            auto& bottom = rightSection.rightBottomSection;
            LfoComponent* const panels[] = { &bottom.lfoPanel1, &bottom.lfoPanel2, &bottom.lfoPanel3 };
            panels[i]->shapeButton.setShape (shape);
            setParameterFromMenu (lfoShapeIds[i], (float) shape / maxLfoShapeIndex);
        });

    for (size_t i = 0; i < adsrMenus.size(); ++i)
        adsrMenus[i] = std::make_unique<AdsrMenuPanel> ([this, i] (int shape)
        {
            hideShapeMenu (*adsrMenus[i]);
            if (shape > lastCurveShape)
                return;

            auto& bottom = rightSection.rightBottomSection;
            ADSRPanel* const panels[] = { &bottom.adsrPanel1, &bottom.adsrPanel2, &bottom.adsrPanel3 };
            panels[i]->setShape (shape);
            setParameterFromMenu (envelopeShapeIds[i], (float) shape / maxCurveShapeIndex);
        }, &audioProcessor.envelopeMenuSnapshots[i]);

    // Escape closes a menu without a choice, as a press outside it does.
    for (auto& menu : lfoMenus)
        menu->onDismissed = [this, m = menu.get()] { hideShapeMenu (*m); };
    for (auto& menu : adsrMenus)
        menu->onDismissed = [this, m = menu.get()] { hideShapeMenu (*m); };
}

void QuorvaneAudioProcessorEditor::installSectionHooks()
{
    auto& right = rightSection;
    right.onVoiceVarianceClicked = [this] { openVoiceVarWindow(); };
    right.onPresetNameChosen = [this] (const juce::String& name) { presetsWindow.showPresetByName (name); };

    std::function<void()>* const showLfoMenus[] = { &right.showLfoMenu1, &right.showLfoMenu2, &right.showLfoMenu3 };
    std::function<void()>* const showAdsrMenus[] = { &right.showAdsrMenu1, &right.showAdsrMenu2, &right.showAdsrMenu3 };
    for (size_t i = 0; i < lfoMenus.size(); ++i)
    {
        *showLfoMenus[i] = [this, i]
        {
            lfoMenus[i]->currentShape = (int) rawValueOf (lfoShapeIds[i]);
            lfoMenus[i]->refreshSelection();
            showShapeMenu (*lfoMenus[i]);
        };
        *showAdsrMenus[i] = [this, i]
        {
            adsrMenus[i]->currentShape = (int) rawValueOf (envelopeShapeIds[i]);
            adsrMenus[i]->refreshSelection();
            showShapeMenu (*adsrMenus[i]);
        };
    }

    right.onPatchesClicked = [this]
    {
        presetsWindow.refreshPresets();
        presetsWindow.setVisible (true);
        shadowBackground.setVisible (true);
    };
    right.onVoiceVarPresetChanged = [this] (juce::String name) { showVoiceVariationPresetName (name); };
    right.onModulationDragStarted = [this] (juce::Point<int>) { startModulationDrag(); };

    voiceVarWindow.closeHook = [this]
    {
        voiceVarWindow.setVisible (false);
        shadowBackground.setVisible (false);
    };
    voiceVarWindow.presetLoadedHook = [this] (juce::String name) { showVoiceVariationPresetName (name); };

    leftSection.leftTopSection.settingsPanel.onCreditsClicked = [this] { creditsComponent.setVisible (true); };
}

void QuorvaneAudioProcessorEditor::installBrowserHooks()
{
    presetsWindow.onClose = [this]
    {
        presetsWindow.setVisible (false);
        shadowBackground.setVisible (false);
    };

    // The browser loaded the preset already: the bar only shows its name.
    presetsWindow.onPresetLoaded = [this]
    {
        rightSection.mainPresetBar.presetBox.setText (presetsWindow.loadedPresetName, juce::dontSendNotification);
        repaint();
    };

    // The bar kept the name of what plays; it says what the browser could not load.
    presetsWindow.onPresetLoadFailed = [this] (PresetStatus, juce::String name)
    {
        rightSection.mainPresetBar.showLoadFailure();
        rightSection.reportPresetNotLoaded (name);
    };
    voiceVarWindow.presetBar.onLoadFailed = [this] (PresetStatus, juce::String name)
    {
        rightSection.reportPresetNotLoaded (name);
    };
}

void QuorvaneAudioProcessorEditor::installProcessorHooks()
{
    const juce::ScopedLock guard (audioProcessor.editorHookLock);
    audioProcessor.onPresetLoaded = [this] (juce::String name)
    {
        postToEditor ([name] (QuorvaneAudioProcessorEditor& editor) { editor.showMainPresetName (name); });
    };
    audioProcessor.onPresetModified = [] (int) {};
    audioProcessor.onVarPresetLoaded = [this] (juce::String name)
    {
        postToEditor ([name] (QuorvaneAudioProcessorEditor& editor)
        {
            auto& bar = editor.rightSection.variationPresetBar;
            bar.refreshPresetList();
            bar.presetBox.setText (name, juce::dontSendNotification);
        });
    };
    audioProcessor.onVarPresetModified = [] (int) {};
    audioProcessor.onScopeRateChanged = [this] (int rate)
    {
        postToEditor ([rate] (QuorvaneAudioProcessorEditor& editor) { editor.rightSection.scope.setRate (rate); });
    };
}

void QuorvaneAudioProcessorEditor::removeProcessorHooks()
{
    const juce::ScopedLock guard (audioProcessor.editorHookLock);
    audioProcessor.onPresetLoaded = nullptr;
    audioProcessor.onPresetModified = nullptr;
    audioProcessor.onVarPresetLoaded = nullptr;
    audioProcessor.onVarPresetModified = nullptr;
    audioProcessor.onScopeRateChanged = nullptr;
}

void QuorvaneAudioProcessorEditor::postToEditor (std::function<void (QuorvaneAudioProcessorEditor&)> work) const
{
    juce::MessageManager::callAsync ([editor = safeThis, work = std::move (work)]
    {
        if (auto* e = editor.getComponent())
            work (*e);
    });
}

void QuorvaneAudioProcessorEditor::showMainPresetName (const juce::String& name)
{
    presetsWindow.refreshPresets();
    presetsWindow.repaint();

    auto& bar = rightSection.mainPresetBar;
    bar.refreshPresetList();
    bar.presetBox.setText (name, juce::dontSendNotification);
}

void QuorvaneAudioProcessorEditor::showVoiceVariationPresetName (const juce::String& name)
{
    for (auto* bar : { &rightSection.variationPresetBar, &voiceVarWindow.presetBar })
    {
        bar->refreshPresetList();
        bar->presetBox.setText (name, juce::dontSendNotification);
    }
}

void QuorvaneAudioProcessorEditor::showShapeMenu (juce::Component& menu)
{
    menu.setVisible (true);
    shadowBackground.setVisible (true);
    // The keys go to the menu while it is open: Escape closes it.
    menu.grabKeyboardFocus();
}

void QuorvaneAudioProcessorEditor::hideShapeMenu (juce::Component& menu)
{
    menu.setVisible (false);
    shadowBackground.setVisible (false);
}

void QuorvaneAudioProcessorEditor::setParameterFromMenu (const juce::String& parameterId, float normalisedValue)
{
    if (auto* parameter = audioProcessor.parameters.getParameter (parameterId))
        EditorChange::setFromEditor (*parameter, normalisedValue);
}

float QuorvaneAudioProcessorEditor::rawValueOf (const juce::String& parameterId) const
{
    const auto* value = audioProcessor.parameters.getRawParameterValue (parameterId);
    return value != nullptr ? value->load() : 0.0f;
}

void QuorvaneAudioProcessorEditor::openVoiceVarWindow()
{
    voiceVarWindow.setVisible (true);
    voiceVarWindow.readSwitchesAndVoiceCount();
    voiceVarWindow.resized();
}

//==============================================================================
bool QuorvaneAudioProcessorEditor::isOwnEvent (const juce::MouseEvent& e) const
{
    return e.eventComponent != nullptr && (e.eventComponent == this || isParentOf (e.eventComponent));
}

void QuorvaneAudioProcessorEditor::mouseMove (const juce::MouseEvent&) {}

void QuorvaneAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    if (! isOwnEvent (e))
        return;

    std::vector<juce::Component*> overlays;
    for (auto& menu : lfoMenus)
        overlays.push_back (menu.get());
    for (auto& menu : adsrMenus)
        overlays.push_back (menu.get());
    overlays.push_back (&voiceVarWindow);
    overlays.push_back (&presetsWindow);

    const auto screenPosition = e.getScreenPosition();
    for (auto* overlay : overlays)
    {
        if (overlay->isVisible() && ! overlay->getLocalBounds().contains (overlay->getLocalPoint (nullptr, screenPosition)))
        {
            overlay->setVisible (false);
            shadowBackground.setVisible (false);
        }
    }

    // The right click that opens a popup lies inside it: the knob has
    // already opened it at the pointer when this runs.
    if (rightClickComponent != nullptr && rightClickComponent->isVisible())
    {
        const auto inPopup = rightClickComponent->getLocalPoint (nullptr, screenPosition);
        if (! rightClickComponent->hitTest (inPopup.x, inPopup.y))
            rightClickComponent->setVisible (false);
    }
}

bool QuorvaneAudioProcessorEditor::takeDragSample()
{
    const auto now = dragClock();
    if (now - lastDragTime < dragIntervalNs)
        return false;

    lastDragTime = now;
    return true;
}

void QuorvaneAudioProcessorEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (! isOwnEvent (e) || ! takeDragSample())
        return;

    if (dragActive)
    {
        dragEnd = getLocalPoint (e.eventComponent, e.position).roundToInt();
        lineComponent.addPoint (dragStart, dragEnd);
    }
}

void QuorvaneAudioProcessorEditor::startModulationDrag()
{
    startModulationDragAt (getLocalPoint (nullptr, juce::Desktop::getInstance().getMainMouseSource().getScreenPosition()).roundToInt());
}

void QuorvaneAudioProcessorEditor::startModulationDragAt (juce::Point<int> pointer)
{
    // A source label reports every drag event of its gesture: after the first
    // the cable goes on from where it started, sampled like any drag.
    if (dragActive)
    {
        if (! takeDragSample())
            return;
    }
    else
    {
        lastDragTime = dragClock();
        dragStart = pointer;
        lineComponent.clearPoints();
    }

    dragEnd = pointer;
    dragActive = true;
    lineComponent.addPoint (dragStart, dragEnd);
    lineComponent.setVisible (true);
}

void QuorvaneAudioProcessorEditor::mouseUp (const juce::MouseEvent& e)
{
    // Only this editor's own releases end its drag.
    if (! isOwnEvent (e))
        return;

    // Any release in this editor ends the cable, also one that dropped nothing.
    dragActive = false;
    lineComponent.setVisible (false);
    lineComponent.clearPoints();

    // The release that ends an interactive resize lays out the final size, and
    // one owes the first layout after opening; any other release leaves the
    // layout as it is.
    if (forceLayout || getLocalBounds() != laidOutBounds)
    {
        forceLayout = true;
        resized();
    }
}

//==============================================================================
juce::Rectangle<int> QuorvaneAudioProcessorEditor::parentMonitorArea() const
{
    // On Linux a display's user area is the whole screen.
    if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
        return display->userArea;

    return areaWithoutDisplay;
}

void QuorvaneAudioProcessorEditor::updateGlobalSizer()
{
    const auto display = parentMonitorArea();
    globalSizer.displayWidth = (float) display.getWidth();
    globalSizer.displayHeight = (float) display.getHeight();
    globalSizer.editorWidth = (float) getWidth();
    globalSizer.editorHeight = (float) getHeight();
    globalSizer.globalSize = (float) (getWidth() * 0.0055);
}

void QuorvaneAudioProcessorEditor::resized()
{
    // While the user drags the resize corner or the host's window edge every
    // intermediate size would be laid out; the release lays out the last one.
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() && ! forceLayout)
        return;

    resizingAnimation.setVisible (true);

    const auto width = getWidth(), height = getHeight();
    const auto g = width * 0.0055;

    // Every child laid out below reads this editor's unit.
    setGlobalSizeForEditorWidth (width);
    displayDpi = displayDpiForEditor (*this);
    editorScale = EditorScale::forWidth (width, displayDpi);

    shadowBackground.setBounds (0, 0, width, height);
    backgroundComponent->setBounds (0, 0, width, height);
    lineComponent.setBounds (0, 0, width, height);

    const auto margin = (int) (4.0 * g);
    auto content = getLocalBounds();
    content.removeFromTop (margin);
    content.removeFromLeft (margin);
    content.removeFromRight (margin);
    content.removeFromBottom (margin);
    updateGlobalSizer();
    resizingAnimation.setBounds (content);

    const auto inset = (int) (2.0 * g);
    voiceVarWindow.setBounds (inset, inset, std::max (0, width - 2 * inset), std::max (0, height - 2 * inset));

    // Overlays show a picture of the background behind their own content
    // rather than drawing the vector picture again.
    presetsWindow.setBounds (voiceVarWindow.getBounds().reduced (margin));
    presetsWindow.backgroundImage = backgroundComponent->createComponentSnapshot (voiceVarWindow.getBounds(), true, 1.0f);
    presetsWindow.repaint();

    const auto leftWidth = std::min ((int) (content.getWidth() * 0.612), content.getWidth());
    leftSection.setBounds (content.getX(), content.getY(), leftWidth, content.getHeight());
    const auto gap = std::min ((int) g, content.getWidth() - leftWidth);
    const auto rightMargin = std::min ((int) (2.0f * editorScale.unit), content.getWidth() - leftWidth - gap);
    rightSection.setBounds (content.getX() + leftWidth + gap, content.getY(),
                            content.getWidth() - leftWidth - gap - rightMargin, content.getHeight());

    getConstrainer()->setFixedAspectRatio (fixedAspectRatio);

    for (auto& menu : lfoMenus)
        menu->setBounds (presetsWindow.getBounds());
    for (auto& menu : adsrMenus)
        menu->setBounds (presetsWindow.getBounds());
    // The credits show no picture of the background around their text: as
    // large as the voice-variance window, they cover every section whole
    // rather than leave the edges of the controls beneath them showing.
    creditsComponent.setBounds (voiceVarWindow.getBounds());

    const auto alertWidth = (int) (width / 3.0), alertHeight = (int) (height / 3.0);
    alertWindow.setBounds ((width - alertWidth) / 2, (height - alertHeight) / 2, alertWidth, alertHeight);

    const auto menuBackground = backgroundComponent->createComponentSnapshot (lfoMenus[0]->getBounds(), true, 1.0f);
    for (auto& menu : lfoMenus)
        menu->background = menuBackground;
    for (auto& menu : adsrMenus)
        menu->background = menuBackground;

    forceLayout = false;
    laidOutBounds = getLocalBounds();
    resizingAnimation.setVisible (false);
}

//==============================================================================
void QuorvaneAudioProcessorEditor::pollConsole()
{
    // Nothing written since the last look: nothing to compare, unless the
    // last value shown equals nothing, not even itself (NaN).
    if (audioProcessor.lastChange.load().writes == lastConsoleWrites && ! std::isnan (lastConsoleValue))
        return;

    const auto readOut = audioProcessor.readLastChange();
    lastConsoleWrites = readOut.writes;
    const auto& text = readOut.id;
    const auto value = readOut.value;

    // An unordered comparison (NaN) counts as a change. A record without a
    // name (nothing changed since the processor was made) is no read-out.
    if (text == lastConsoleText && value == lastConsoleValue)
        return;

    if (rightSection.console != nullptr && text.isNotEmpty())
        rightSection.console->updateConsole (text, value);

    lastConsoleText = text;
    lastConsoleValue = value;
}

//==============================================================================
void QuorvaneAudioProcessorEditor::showRightClickMenu (TavrinSlider* knob, ModMatrixInterface* matrixInterface,
                                                       std::vector<ModulationDestination>& destinations,
                                                       std::function<void()> reopen,
                                                       float value, float minimum, float maximum)
{
    const auto position = getLocalPoint (nullptr, juce::Desktop::getInstance().getMainMouseSource().getScreenPosition()).roundToInt();
    setCurrentSlider (knob);
    setupRightClickComponent (position, value, minimum, maximum, matrixInterface, destinations, std::move (reopen));
}

void QuorvaneAudioProcessorEditor::showRightClickMenu (TavrinSlider* knob, float value, float minimum, float maximum)
{
    std::vector<ModulationDestination> noConnections;
    showRightClickMenu (knob, nullptr, noConnections, {}, value, minimum, maximum);
}

void QuorvaneAudioProcessorEditor::setCurrentSlider (TavrinSlider* knob)
{
    currentSlider = knob;
}

void QuorvaneAudioProcessorEditor::setupRightClickComponent (juce::Point<int> position, float value, float start,
                                                             float end, ModMatrixInterface* matrixInterface,
                                                             const std::vector<ModulationDestination>& destinations,
                                                             std::function<void()>)
{
    rightClickComponent.reset();
    rightClickComponent = std::make_unique<RightClickComponent> (matrixInterface, destinations, value, start, end);
    auto& popup = *rightClickComponent;

    const auto rows = (float) popup.destinations.size();
    const auto width = (int) (3.0f * editorScale.unitTimes7);
    const auto height = (int) (2.0f * editorScale.unitTimes7 + rows * editorScale.unitTimes2 * 3.0f);

    auto x = position.x + width > getWidth() ? getWidth() - width : position.x;
    auto y = position.y + height > getHeight() ? getHeight() - height : position.y;
    x = std::max (x, 0);
    y = std::max (y, 0);

    // In the editor before its first layout, so that it reads this editor's unit.
    addAndMakeVisible (popup);
    popup.setBounds (x, y, width, height);
    popup.valueEditor.grabKeyboardFocus();

    // A knob of names (a tempo division) reads in the popup as in its bubble,
    // and a refused text hears what it takes.
    if (auto* knob = currentSlider.getComponent(); knob != nullptr && knob->valuesAreNames)
    {
        popup.useValueNames ([knob = currentSlider] (float v)
                             { return knob != nullptr ? knob->getTextFromValue (v) : RightClickComponent::valueText (v); },
                             [knob = currentSlider] (const juce::String& text)
                             { return knob != nullptr ? (float) knob->getValueFromText (text) : 0.0f; },
                             "Please enter a division such as 1/4!");
    }

    popup.onValueEntered = [this] (float entered)
    {
        // The knob may have gone while the popup was open.
        if (auto* knob = currentSlider.getComponent())
            knob->setValue (entered, juce::sendNotificationAsync);
        rightClickComponent->setVisible (false);
    };
    popup.onCancel = [this] { rightClickComponent->setVisible (false); };
}
