/*
 * Builds and lays out one page of the exercise players. The page has a transparent web view that
 * shows the step's gif, a centered step counter and a multi-line instruction. All frames come from
 * the screen size, and configure either loads the gif data from the bundle or empties the web
 * view.
 */
#include "Task/CheckIn/QVSpineGifCell.h"

#include "Core/QVPalette.h"
#include "foundation/FileUtil.h"
#include "foundation/Paths.h"
#include "net/WebView.h"
#include "ui/Application.h"
#include "ui/Label.h"

QVSpineGifCell::QVSpineGifCell() {
  setBackgroundColor(ui::Color::white());

  webView = std::make_shared<net::WebView>();
  // The web view takes no touches and does not scroll or bounce; it only shows the animation,
  // scaled to fit.
  webView->setScrollEnabled(false);
  webView->setBounces(false);
  webView->setUserInteractionEnabled(false);
  webView->setOpaque(false);
  webView->setScalesPageToFit(true);
  webView->setBackgroundColor(ui::Color::clear());

  Midlabel = std::make_shared<ui::Label>();
  Midlabel->setTextColor(QVPalette::kTextSecondary);
  Midlabel->setFont(ui::Font::system(16));
  Midlabel->setTextAlignment(ui::TextAlignment::Center);

  bottomLabel = std::make_shared<ui::Label>();
  bottomLabel->setFont(ui::Font::system(13));
  bottomLabel->setTextColor(QVPalette::kTextPrimary);
  bottomLabel->setNumberOfLines(0);

  addSubview(webView);
  addSubview(Midlabel);
  addSubview(bottomLabel);
}

QVSpineGifCell::~QVSpineGifCell() = default;

void QVSpineGifCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  const ui::Size screen = ui::Application::screenSize();
  const double W = screen.width, H = screen.height;
  // For example, a screen height H of 667 gives a web view 400.2 high starting at y 10. The
  // counter sits 10 below it, and the instruction starts 15 below it with a height of H − 84 − the
  // counter's maxY.
  webView->setFrame({0, 10, W, 0.6 * H});
  const double webBottom = webView->frame().maxY();
  Midlabel->setFrame({0, webBottom + 10, W, 20});
  bottomLabel->setFrame({10, webBottom + 15, W - 20, H - 84 - Midlabel->frame().maxY()});
}

void QVSpineGifCell::configure(int index, int count, const std::string& gifName, const std::string& instruction) {
  // The path is <resources>/Gifs/<gifName>.gif. A failed read loads an empty page.
  auto data = fnd::readFile(fnd::Paths::resources() / "Gifs" / (gifName + ".gif"));
  // A reused page must not keep another step's animation.
  if (data)
    webView->loadData(*data, "image/gif", "", "");
  else
    webView->loadHTMLString("", "");
  // Index 1 of 4 shows "2/4".
  Midlabel->setText(std::to_string(index + 1) + "/" + std::to_string(count));
  ui::AttributedString text(instruction);
  text.setLineSpacing(8);
  bottomLabel->setAttributedText(std::move(text));
}
