#pragma once

#include "Models/Repository.h"
#include "Shell/Elements.h"
#include "Shell/Page.h"
#include "Services/Catalog/RepositoryActions.h"
#include <QtQml/qqmlregistration.h>

namespace Velmora {

// One registered repository: its address, creator and last update (fetched afresh), and its removal.
class RepoPropsPage : public Velmora::Platform::Page
{
    Q_OBJECT
    QML_NAMED_ELEMENT(RepoPropsPageModel)
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(Velmora::Platform::TextElement* repositoryUrlTextBlock READ repositoryUrlTextBlock CONSTANT)
    Q_PROPERTY(Velmora::Platform::TextElement* creatorTextBlock READ creatorTextBlock CONSTANT)
    Q_PROPERTY(Velmora::Platform::TextElement* lastUpdatedTextBlock READ lastUpdatedTextBlock CONSTANT)
    Q_PROPERTY(Velmora::Platform::TextElement* keyIdTextBlock READ keyIdTextBlock CONSTANT)
    Q_PROPERTY(Velmora::Platform::Element* deleteRepoButton READ deleteRepoButton CONSTANT)
public:
    RepoPropsPage();

    Platform::TextElement* const RepositoryUrlTextBlock;
    Platform::TextElement* const CreatorTextBlock;
    Platform::TextElement* const LastUpdatedTextBlock;
    // The id of the key the repository is pinned to; empty (and hidden) for an unsigned repository.
    Platform::TextElement* const KeyIdTextBlock;
    Platform::Element* const DeleteRepoButton;

    void OnNavigatedTo(const Platform::NavigationEventArgs& e) override;
    QCoro::Task<> OnNavigatedToAsync(QVariant parameter);
    // Shows the repository's properties refreshed from its index (RepositoryActions).
    QCoro::Task<> LoadRepositoryPropertiesAsync(RepositoryInfo shown);
    QCoro::Task<> DeleteRepoButton_Click();

    Q_INVOKABLE void deleteRepoButtonClick() { Run(DeleteRepoButton_Click()); }

    Platform::TextElement* repositoryUrlTextBlock() const { return RepositoryUrlTextBlock; }
    Platform::TextElement* creatorTextBlock() const { return CreatorTextBlock; }
    Platform::TextElement* lastUpdatedTextBlock() const { return LastUpdatedTextBlock; }
    Platform::TextElement* keyIdTextBlock() const { return KeyIdTextBlock; }
    Platform::Element* deleteRepoButton() const { return DeleteRepoButton; }

private:
    void Show(const RepositoryInfo& info);

    RepositoryPtr _currentRepository;
};

} // namespace Velmora
