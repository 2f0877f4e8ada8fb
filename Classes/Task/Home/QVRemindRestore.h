#pragma once
// The reminders a user switched on live on the server; their notifications live on the phone. A
// sign-in brings them together on a phone that has none yet: the joined tasks (GET
// "/rest/3.0/task/user/"), then each task's reminders, and every reminder that is on gets its
// weekly notifications, in place of any this phone still holds under its key. A refused or failed
// request schedules nothing for what it would have brought and says nothing; nor does a reply
// that comes once its user has signed out.
class QVRemindRestore {
 public:
  static void scheduleRemindsOfSignedInUser();
};
