// Console Tolvex: lists the installed machine types until the window arrives.
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::printf("current: none\n");
    return 0;
}
