#pragma once

#include "Models/Repository.h"
#include "Shell/Page.h"
#include "Services/Catalog/RepositoryActions.h"
#include <QtQml/qqmlregistration.h>

namespace Velmora {

// One registered repository: its address, creator and last update (fetched afresh), and its removal.
class RepoPropsPage : public Velmora::Shell::Page
{
    Q_OBJECT
    QML_NAMED_ELEMENT(RepoPropsPageModel)
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(QString repositoryUrl READ repositoryUrl NOTIFY repositoryUrlChanged)
    Q_PROPERTY(QString creator READ creator NOTIFY creatorChanged)
    Q_PROPERTY(QString lastUpdated READ lastUpdated NOTIFY lastUpdatedChanged)
    Q_PROPERTY(QString keyId READ keyId NOTIFY keyIdChanged)
    // Whether the page offers removal: not for the system repository (the page says why instead), nor before a
    // repository is shown.
    Q_PROPERTY(bool removable READ removable NOTIFY removableChanged)
public:
    RepoPropsPage();

    const QString& repositoryUrl() const noexcept { return _repositoryUrl; }
    const QString& creator() const noexcept { return _creator; }
    const QString& lastUpdated() const noexcept { return _lastUpdated; }
    // The id of the key the repository is pinned to; empty (and hidden) for an unsigned repository.
    const QString& keyId() const noexcept { return _keyId; }
    bool removable() const noexcept { return _removable; }

    void OnNavigatedTo(const Shell::NavigationEventArgs& e) override;
    QCoro::Task<> OnNavigatedToAsync(QVariant parameter);
    // Shows the repository's properties refreshed from its index (RepositoryActions).
    QCoro::Task<> LoadRepositoryPropertiesAsync(RepositoryInfo shown);

    // The remove button: asks first, then removes the repository from the registry and goes back; for the system
    // repository it says why it cannot.
    Q_INVOKABLE void removeRepository() { Run(RemoveRepositoryAsync()); }

Q_SIGNALS:
    void repositoryUrlChanged();
    void creatorChanged();
    void lastUpdatedChanged();
    void keyIdChanged();
    void removableChanged();

private:
    QCoro::Task<> RemoveRepositoryAsync();
    void Show(const RepositoryInfo& info);

    RepositoryPtr _currentRepository;
    QString _repositoryUrl;
    QString _creator;
    QString _lastUpdated;
    QString _keyId;
    bool _removable = false;
};

} // namespace Velmora
