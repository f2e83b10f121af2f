// Start-up: the application object, its title, the main window, the event loop.
#include "TForm1.h"
#include "TavrelApplication.h"

int main(int argc, char** argv)
{
    TavrelApplication app(argc, argv);
    try {
        TForm1 form;
        form.show();
        app.exec();
    } catch (...) {
        ShowErrorBox(CurrentExceptionMessage());
    }
    return 0;
}
