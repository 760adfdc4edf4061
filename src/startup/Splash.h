#pragma once


#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace app { class Program; }
namespace ui { class Timer; }

namespace startup {

// The start-up screen: finds the store, makes sure of its folders and of the user's record,
// applies the user's rights to the other screens, and hands over to the sign-in screen. Its access
// check also serves the sign-in screen's timer.
class Splash : public QWidget {
    Q_OBJECT
public:
    explicit Splash(app::Program& program);

    QLabel* Label1;
    QLabel* Label2;
    // One line below the path entry: why the last path was not taken.
    QLabel* Label3;
    QLineEdit* TextBox1;
    QPushButton* Command1;
    QPushButton* Command3;
    ui::Timer* Timer1;

    void Form_Load();
    void Timer1_Timer();
    void Command1_Click();
    void Command3_Click();
    // The access check: the global settings file, then out of the room and the program when closed.
    void d();

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void askForPath();
    void readINI();
    void readUser();
    void readGlobal(const QString& enabledLine);
    void c();
    void successful();
    void Command2_Click();
    void showFailure(const QString& message);
    // Says on the line below the entry why the path was not taken; empty: clears it.
    void setPathProblem(const QString& problem);

    app::Program& program_;
    QPixmap picture_;
};

} // namespace startup
