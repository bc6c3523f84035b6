#include "ui/Unit1.h"
#include "ui/application.h"

int main(int argc, char* argv[]) {
  keyseq::ui::Application application(argc, argv);
  TForm1 form;
  Form1 = &form;
  application.SetMainForm(Form1);
  Form1->show();
  return application.exec();
}
