// Stepping through the list by hand and the timed slideshow of a viewer window. The rules
// (wrap-around, modes, colours) belong to browse::Slideshow; the window carries out what it
// answers: the timer, the photo and the colours of the three buttons.
#include "ui/viewer/ViewerWindow.h"

#include "ui/viewer/VideoShow.h"

#include "ui/widgets/Colors.h"
#include "ui/widgets/PanelButton.h"

#include <QRadioButton>
#include <QTimer>

namespace umbravue::ui {

void ViewerWindow::goForward()
{
    direction_ = browse::Direction::Forward;
    carryOut(slideshow_.forwardAction(list_));
}

void ViewerWindow::goBack()
{
    direction_ = browse::Direction::Backward;
    carryOut(slideshow_.backAction(list_));
}

void ViewerWindow::stopSlideshow()
{
    carryOut(slideshow_.stopAction());
}

void ViewerWindow::advanceSlideshow()
{
    direction_ = slideshow_.direction();
    carryOut(slideshow_.tick(list_));
}

void ViewerWindow::applyIntervalChoice(QRadioButton* choice)
{
    if (!choice->isChecked()) return;
    const auto index =
        std::size_t(std::find(choices_.begin(), choices_.end(), choice) - choices_.begin());
    if (index == 0)
        carryOut(slideshow_.chooseManual());
    else if (index < choices_.size())
        carryOut(slideshow_.chooseInterval(browse::SlideshowIntervalsMs[index - 1]));
}

void ViewerWindow::stopForCommand()
{
    carryOut(slideshow_.stopAction());
    // Whatever the mode, the buttons now show the stopped colours, once the first Open has
    // given them a scheme: before it, in manual mode, "Стоп" does nothing and stays at rest.
    slideshowTimer_->stop();
    if (slideshow_.scheme()) paintButtons(browse::ButtonScheme::Stopped);
    videoShow_->pause();
}

void ViewerWindow::carryOut(const browse::Reaction& reaction)
{
    switch (reaction.timer) {
    case browse::TimerOrder::Keep:
        break;
    case browse::TimerOrder::Start:
        if (!slideshowTimer_->isActive()) slideshowTimer_->start(slideshow_.intervalMs());
        break;
    case browse::TimerOrder::Stop:
        slideshowTimer_->stop();
        break;
    case browse::TimerOrder::Restart:
        // A running timer begins a new wait; a stopped one stays stopped.
        slideshowTimer_->setInterval(slideshow_.intervalMs());
        break;
    }
    paintButtons();
    if (reaction.showPhoto) {
        positionChanged();
        showCurrentPhoto();
    }
}

void ViewerWindow::paintButtons()
{
    // Until the first Open action paints a scheme the buttons keep their rest colour.
    if (const auto scheme = slideshow_.scheme()) paintButtons(*scheme);
}

void ViewerWindow::paintButtons(browse::ButtonScheme scheme)
{
    const browse::ButtonColours colours = browse::coloursOf(scheme);
    backButton_->setColor(toQColor(colours.back));
    stopButton_->setColor(toQColor(colours.stop));
    forwardButton_->setColor(toQColor(colours.forward));
}

}  // namespace umbravue::ui
