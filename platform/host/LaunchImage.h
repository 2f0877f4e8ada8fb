#pragma once
// The launch image: the bundle's picture "LaunchImage" (Resources/Images/LaunchImage.svg), full
// screen from the start of the process until the app's first screen is drawn, as the phone shows
// it while an app launches (the app may hold it, as the app delegate does for a second). It lies
// in a window just below the status bar and takes no touches.
//
// The picture is decoded once, when it is first drawn, and freed with the window, so a headless
// run whose first screen is up before any frame never decodes it. The window host has it decoded
// ahead on a worker thread while the window opens. Main thread only.

namespace host {

// Puts the launch image up (run() does so before the app's setup). Once per process: after it
// has gone it does not come back.
void showLaunchImage();
// Starts decoding the picture on a worker thread, for a host that will draw it soon.
void decodeLaunchImageAhead();
// Takes the launch image down once a visible window has a root view controller, so the frame
// drawn next is the app's first screen. The hosts call it before every frame and step.
void updateLaunchImage();
bool isLaunchImageShowing();
// Takes it down and lets showLaunchImage() put it up again (tests).
void resetLaunchImage();

}  // namespace host
