#include "ui/Unit1.h"
#include "ui/application.h"
#include "platform/standard_descriptors.h"

int main(int argc, char* argv[]) {
  // Before the display connection is made, so it cannot become stderr.
  if (!keyseq::OpenClosedStandardDescriptors()) return 1;
  keyseq::ui::Application application(argc, argv);
  TForm1 form;
  Form1 = &form;
  application.SetMainForm(Form1);
  Form1->show();
  return application.exec();
}
